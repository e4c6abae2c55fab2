// Reading a binary phase diagram: each phase's composition and formation energy, the lower convex
// hull over them, and each phase's distance above it.

export interface PhaseEntry {
  formula: string;
  x: number;
  y: number;
  stable: boolean;
  eAboveHull: number;
}

export interface HullPoint {
  x: number;
  y: number;
}

export interface PhaseDiagram {
  elements: [string, string];
  entries: PhaseEntry[];
  hull: HullPoint[];
}

const STABLE_TOLERANCE = 1e-6;

/** The lower convex hull, left to right; of points at one composition only the lowest counts. */
export function lowerHull(points: HullPoint[]): HullPoint[] {
  const sorted = [...points].sort((a, b) => a.x - b.x || a.y - b.y);
  const lowest = sorted.filter((point, index) => index === 0 || sorted[index - 1]!.x !== point.x);
  const hull: HullPoint[] = [];
  for (const point of lowest) {
    while (hull.length >= 2) {
      const p0 = hull[hull.length - 2]!;
      const p1 = hull[hull.length - 1]!;
      const cross = (p1.x - p0.x) * (point.y - p0.y) - (p1.y - p0.y) * (point.x - p0.x);
      if (cross > 0) break;
      hull.pop();
    }
    hull.push(point);
  }
  return hull;
}

export function hullEnergy(hull: HullPoint[], x: number): number {
  if (hull.length === 0) return 0;
  const first = hull[0]!;
  const last = hull[hull.length - 1]!;
  if (x <= first.x) return first.y;
  if (x >= last.x) return last.y;
  for (let i = 0; i + 1 < hull.length; i += 1) {
    const a = hull[i]!;
    const b = hull[i + 1]!;
    if (x >= a.x && x <= b.x) return a.y + ((x - a.x) / (b.x - a.x || 1)) * (b.y - a.y);
  }
  return last.y;
}

interface RawEntry {
  formula?: unknown;
  composition: Record<string, unknown>;
  formation_energy_per_atom?: unknown;
}

export function readPhase(text: string): PhaseDiagram {
  let json: { elements?: unknown; entries?: unknown };
  let entries: RawEntry[];
  try {
    json = JSON.parse(text) as typeof json;
    entries = (Array.isArray(json?.entries) ? json.entries : []) as RawEntry[];
    // An entry without a composition fails the file as the reader does when it meets it.
    for (const entry of entries) Object.keys(entry.composition);
  } catch (error) {
    throw new Error(`not valid JSON: ${error instanceof Error ? error.message : String(error)}`);
  }
  const elements = Array.isArray(json?.elements) ? (json.elements as unknown[]) : [];
  if (elements.length !== 2) throw new Error('binary phase diagram needs exactly 2 elements');
  if (entries.length === 0) throw new Error('no entries');
  const [a, b] = elements.map(String) as [string, string];
  const amount = (entry: RawEntry, element: string) => {
    const value = entry.composition[element];
    return typeof value === 'number' ? value : 0;
  };
  const points = entries.map((entry) => {
    const total = amount(entry, a) + amount(entry, b);
    return {
      formula: typeof entry.formula === 'string' ? entry.formula : '',
      x: total === 0 ? 0 : amount(entry, b) / total,
      y: Number(entry.formation_energy_per_atom),
    };
  });
  const hull = lowerHull(points.filter((point) => Number.isFinite(point.y)));
  return {
    elements: [a, b],
    hull,
    entries: points.map((point) => {
      const above = point.y - hullEnergy(hull, point.x);
      return { ...point, stable: above <= STABLE_TOLERANCE, eAboveHull: Math.max(0, above) };
    }),
  };
}
