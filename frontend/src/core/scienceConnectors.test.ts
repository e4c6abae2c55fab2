import { describe, expect, it } from 'vitest';
import { SCIENCE_CONNECTORS, localConnectorConfig, type LocalConnector } from './scienceConnectors';

const connector = (id: string) =>
  SCIENCE_CONNECTORS.find((entry) => entry.id === id) as LocalConnector;

describe('a local connector', () => {
  it.each([
    ['C:\\x\\Scripts\\python.exe', 'C:\\x\\Scripts\\geo-mcp.exe'],
    ['C:\\x\\Scripts\\PYTHON.EXE', 'C:\\x\\Scripts\\geo-mcp.exe'],
    [
      '/home/ana/.local/share/tamsu/science/bin/python',
      '/home/ana/.local/share/tamsu/science/bin/geo-mcp',
    ],
  ])('installed beside %j runs %j', (interpreter, program) => {
    expect(localConnectorConfig(connector('geo-mcp'), interpreter, 'ana@lab.org').command).toEqual([
      program,
    ]);
  });

  it('runs a module through the interpreter with its arguments', () => {
    expect(localConnectorConfig(connector('biomcp'), '/env/bin/python', '')).toEqual({
      type: 'local',
      enabled: true,
      command: ['/env/bin/python', '-m', 'biomcp', 'run'],
    });
  });

  it('hands the trimmed key over in its variable, and no variable without a key', () => {
    expect(
      localConnectorConfig(connector('fred'), '/env/bin/python', '  k-123 ').environment,
    ).toEqual({ FRED_API_KEY: 'k-123' });
    expect(localConnectorConfig(connector('fred'), '/env/bin/python', '   ')).not.toHaveProperty(
      'environment',
    );
  });
});
