// How the front end classifies a workspace file: its category badge, its viewer, how its content is
// fetched, its code language, and the references the conversation hands to the inspector.
import type { ArtifactRef as PaneArtifactRef, RootScope } from './layoutTree';

export type ArtifactCategory =
  'figure' | 'script' | 'notebook' | 'report' | 'table' | 'data' | 'model';

export type PreviewKind =
  | 'html'
  | 'pdf'
  | 'image'
  | 'video'
  | 'table'
  | 'markdown'
  | 'docx'
  | 'xlsx'
  | 'pptx'
  | 'mesh'
  | 'fits'
  | 'dos'
  | 'bands'
  | 'qcode'
  | 'anomaly'
  | 'phase'
  | 'molecule'
  | 'genome'
  | 'text';

function table<T extends string>(groups: Record<T, string>): Map<string, T> {
  const map = new Map<string, T>();
  for (const [value, names] of Object.entries(groups) as [T, string][])
    for (const name of names.split(' ')) map.set(name, value);
  return map;
}

const CATEGORIES = table<ArtifactCategory>({
  figure: 'png jpg jpeg gif webp svg fits fit fts mp4 webm mov m4v ogv anom phase',
  script: 'py r jl sh',
  notebook: 'ipynb',
  report: 'pdf tex md docx pptx',
  table: 'csv tsv parquet xlsx',
  data: 'mol sdf smi smiles bed bedgraph bdg gff gff3 gtf vcf dos qcode eigenval',
  model: 'stl obj ply gltf glb',
});

const KINDS = table<PreviewKind>({
  html: 'html htm',
  pdf: 'pdf',
  image: 'png jpg jpeg gif webp svg',
  video: 'mp4 webm mov m4v ogv',
  table: 'csv tsv',
  markdown: 'md markdown',
  docx: 'docx',
  xlsx: 'xlsx',
  pptx: 'pptx',
  mesh: 'stl obj ply gltf glb',
  fits: 'fits fit fts',
  dos: 'dos',
  bands: 'eigenval',
  qcode: 'qcode',
  anomaly: 'anom',
  phase: 'phase',
  molecule: 'mol mol2 sdf smi smiles cif mcif mmcif pdb pqr xyz cube',
  genome: 'bed bedgraph bdg gff gff3 gtf vcf',
  text: '',
});

const CODE_LANGUAGES: Record<string, string> = {
  py: 'python',
  r: 'r',
  jl: 'julia',
  sh: 'bash',
  tex: 'latex',
  md: 'markdown',
  csv: 'plaintext',
  tsv: 'plaintext',
};

/** The last component of a path, split at "/" and "\". */
export function lastComponent(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? '';
}

/** The lower-cased text after the last "."; empty when there is none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function artifactCategory(extension: string): ArtifactCategory {
  return CATEGORIES.get(extension.toLowerCase()) ?? 'data';
}

export function previewKind(name: string): PreviewKind {
  const base = lastComponent(name).toLowerCase();
  if (base === 'doscar' || base.startsWith('doscar.')) return 'dos';
  if (base === 'eigenval' || base.startsWith('eigenval.')) return 'bands';
  return KINDS.get(extensionOf(name)) ?? 'text';
}

const URL_KINDS = new Set<PreviewKind>(['pdf', 'image', 'html', 'video']);
const TEXT_KINDS = new Set<PreviewKind>([
  'table',
  'text',
  'html',
  'markdown',
  'molecule',
  'genome',
  'qcode',
  'anomaly',
  'phase',
]);
const BYTE_KINDS = new Set<PreviewKind>(['docx', 'xlsx', 'pptx', 'mesh', 'fits', 'dos', 'bands']);

export const isUrlKind = (kind: PreviewKind) => URL_KINDS.has(kind);
export const isTextKind = (kind: PreviewKind) => TEXT_KINDS.has(kind);
export const isByteKind = (kind: PreviewKind) => BYTE_KINDS.has(kind);
/** Kinds shown both rendered and as source, on two tabs. */
export const hasSourceTab = (kind: PreviewKind) =>
  kind === 'html' || kind === 'markdown' || kind === 'molecule' || kind === 'genome';

/** The code language of a file by its extension, if it has one. */
export function codeLanguage(name: string): string | undefined {
  return CODE_LANGUAGES[extensionOf(name)];
}

export interface Presentation {
  mode: 'inline' | 'panel';
  requestId: string;
  title?: string;
}

/** A file reference as the conversation and the inspector pass it around. */
export interface ArtifactRef extends PaneArtifactRef {
  tool: string;
  content?: string;
  language?: string;
  presentation?: Presentation;
}

export interface FileData {
  variant: 'file';
  path: string;
  filename: string;
  artifact: string;
  root?: RootScope;
  language?: string;
  content?: string;
  presentation?: Presentation;
}

export type InspectorData = FileData | { variant: 'notebook-file'; path: string };

export function inspectorDataFor(ref: ArtifactRef): InspectorData {
  if (extensionOf(ref.filename) === 'ipynb') return { variant: 'notebook-file', path: ref.path };
  const language = ref.language ?? codeLanguage(ref.filename);
  return {
    variant: 'file',
    path: ref.path,
    filename: ref.filename,
    artifact: ref.artifact,
    ...(ref.root !== undefined ? { root: ref.root } : {}),
    ...(language !== undefined ? { language } : {}),
    ...(ref.content !== undefined ? { content: ref.content } : {}),
    ...(ref.presentation !== undefined ? { presentation: ref.presentation } : {}),
  };
}

/** The reference for a file picked from the agent's text. */
export function artifactForPath(path: string): ArtifactRef {
  const filename = lastComponent(path);
  const language = codeLanguage(filename);
  return {
    kind: 'artifact',
    path,
    filename,
    artifact: artifactCategory(extensionOf(filename)),
    tool: 'output',
    ...(language !== undefined ? { language } : {}),
  };
}
