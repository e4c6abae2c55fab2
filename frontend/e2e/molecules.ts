// Small structure and model files written by hand for the viewer tests and the benchmark.

/** A PDB file of an ideal alpha helix with its HELIX record: backbone atoms of each residue. */
export function helixPdb(residues: number): string {
  const lines = [`HELIX    1   1 ALA A    1  ALA A ${String(residues).padStart(4)}  1`];
  let serial = 1;
  const atom = (
    name: string,
    residue: number,
    x: number,
    y: number,
    z: number,
    element: string,
  ) => {
    lines.push(
      'ATOM  ' +
        String(serial % 100000).padStart(5) +
        '  ' +
        name.padEnd(3) +
        ' ALA A' +
        String(residue % 10000).padStart(4) +
        '    ' +
        x.toFixed(3).padStart(8) +
        y.toFixed(3).padStart(8) +
        z.toFixed(3).padStart(8) +
        '  1.00  0.00          ' +
        element.padStart(2),
    );
    serial += 1;
  };
  for (let residue = 1; residue <= residues; residue += 1) {
    const turn = (residue * 100 * Math.PI) / 180;
    const rise = residue * 1.5;
    const at = (radius: number, offset: number) =>
      [radius * Math.cos(turn + offset), radius * Math.sin(turn + offset), rise] as const;
    atom('N', residue, ...at(1.55, -0.5), 'N');
    atom('CA', residue, ...at(2.3, 0), 'C');
    atom('C', residue, ...at(1.6, 0.5), 'C');
    atom('O', residue, ...at(1.2, 0.8), 'O');
  }
  lines.push('END');
  return lines.join('\n') + '\n';
}

/** Ethanol as an SD file with 3D coordinates. */
export const ETHANOL_SDF = `ethanol
  hand-written

  3  2  0  0  0  0  0  0  0  0999 V2000
   -0.8883    0.1670    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.4658   -0.5018    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.4225    0.4470    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
M  END
$$$$
`;

type Vertex = readonly [number, number, number];

/** An ASCII STL file of the given triangles. */
export function stl(triangles: [Vertex, Vertex, Vertex][]): string {
  const facets = triangles.map(
    (triangle) =>
      ' facet normal 0 0 0\n  outer loop\n' +
      triangle.map((vertex) => `   vertex ${vertex.join(' ')}\n`).join('') +
      '  endloop\n endfacet\n',
  );
  return `solid model\n${facets.join('')}endsolid model\n`;
}

/** The twelve triangles of a unit cube. */
export function cubeTriangles(): [Vertex, Vertex, Vertex][] {
  const v = (x: number, y: number, z: number): Vertex => [x, y, z];
  const quads: Vertex[][] = [
    [v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(0, 1, 0)],
    [v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1)],
    [v(0, 0, 0), v(1, 0, 0), v(1, 0, 1), v(0, 0, 1)],
    [v(0, 1, 0), v(1, 1, 0), v(1, 1, 1), v(0, 1, 1)],
    [v(0, 0, 0), v(0, 1, 0), v(0, 1, 1), v(0, 0, 1)],
    [v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)],
  ];
  return quads.flatMap(([a, b, c, d]) => [
    [a!, b!, c!],
    [a!, c!, d!],
  ]);
}

/** A glTF scene of one triangle whose buffer is inside the file, or named beside it. */
export function gltfTriangle(external: boolean): string {
  const positions = new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]);
  const data = Buffer.from(positions.buffer).toString('base64');
  return JSON.stringify({
    asset: { version: '2.0' },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes: [{ mesh: 0 }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 } }] }],
    buffers: [
      {
        byteLength: 36,
        uri: external ? 'triangle.bin' : `data:application/octet-stream;base64,${data}`,
      },
    ],
    bufferViews: [{ buffer: 0, byteOffset: 0, byteLength: 36 }],
    accessors: [
      {
        bufferView: 0,
        componentType: 5126,
        count: 3,
        type: 'VEC3',
        min: [0, 0, 0],
        max: [1, 1, 0],
      },
    ],
  });
}
