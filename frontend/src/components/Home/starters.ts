// The ready-made first requests of the home screen. The prompts go to the agent as written.
import {
  BarChart3,
  FlaskConical,
  Play,
  ShieldCheck,
  Thermometer,
  type LucideIcon,
} from 'lucide-react';

export interface Starter {
  id: 'demo' | 'analyze' | 'audit' | 'example-airway' | 'example-climate';
  icon: LucideIcon;
  prompt: string;
  /** The example project installed first, on the desktop only. */
  example?: string;
}

export const STARTERS: Starter[] = [
  {
    id: 'demo',
    icon: Play,
    prompt:
      'Run a complete demo analysis end to end: simulate a small dose–response dataset in Python, analyze it (fit + summary statistics), save one publication-quality figure as demo_analysis/figure1.png, and write demo_analysis/report.md summarizing the findings — every number in the report must come from the code you ran. Keep all files in the workspace.',
  },
  {
    id: 'analyze',
    icon: BarChart3,
    prompt:
      'Analyze the data file I added to the workspace end to end: explore it, run the analysis in code, save at least one figure as a PNG, and write report.md with the findings — every number traced to the code that produced it. Ask me which file to use if there is more than one candidate.',
  },
  {
    id: 'audit',
    icon: ShieldCheck,
    prompt:
      'Use the traceability-review skill to audit the report or manuscript in my workspace: resolve every citation, flag numbers with no traceable source, and check figures against the code that generated them. Ask me which document to audit if there is more than one candidate.',
  },
  {
    id: 'example-airway',
    icon: FlaskConical,
    example: 'airway-dexamethasone',
    prompt:
      "Analyze the real RNA-seq example in airway-dexamethasone/ (raw counts in data/counts.csv, sample table in data/samples.csv: four donor cell lines, each untreated and dexamethasone-treated; see airway-dexamethasone/README.md), keeping every file you write in that folder. 1) Differential expression with the differential-expression skill: dexamethasone vs untreated, design ~cell_line + treatment, --lfc 1, with its volcano plot. 2) Pathway and GO enrichment with the bio-databases skill's enrichment.py, separately on the up and down gene lists the first step writes, with its tested genes as background. 3) Plot the top terms of both lists as enrichment.png and write report.md: methods, replicates, genes up and down, top genes and terms, and the dataset citation exactly as the README gives it. Every number must come from the code you ran.",
  },
  {
    id: 'example-climate',
    icon: Thermometer,
    example: 'climate-trends',
    prompt:
      'Analyze the real climate dataset at climate-trends/data/gistemp_global_means.csv (NASA GISTEMP v4 global land–ocean temperature anomalies in °C vs the 1951–1980 mean; the header is on line 2 and missing values are `***` — see climate-trends/README.md). Load the annual J-D series, quantify the warming rate (°C/decade) over the full record and over 1975–present, compare decadal means, save one publication-quality figure as climate-trends/warming_trend.png, and write climate-trends/report.md citing the dataset source — every number must come from the code you ran.',
  },
];
