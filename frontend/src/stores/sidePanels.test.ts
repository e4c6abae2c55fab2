import { describe, expect, it } from 'vitest';
import type { ArtifactRef } from '../core/layoutTree';
import type { SidePanel } from './sessionFields';
import { closeArtifact, closedPanel, showList, toggleArtifact } from './sidePanels';

const file = (path: string): ArtifactRef => ({
  kind: 'artifact',
  path,
  filename: path,
  artifact: path,
});

describe('the side panel', () => {
  const withRuns: SidePanel = { ...closedPanel(), showRuns: true };
  const withFile: SidePanel = { ...closedPanel(), artifact: file('a.csv') };

  it.each<[string, SidePanel, SidePanel]>([
    ['a file hides the lists', toggleArtifact(withRuns, file('a.csv')), withFile],
    ['the same file again closes it', toggleArtifact(withFile, file('a.csv')), closedPanel()],
    [
      'another file replaces it',
      toggleArtifact(withFile, file('b.csv')),
      { ...closedPanel(), artifact: file('b.csv') },
    ],
    [
      'closing the file keeps the lists',
      closeArtifact({ ...withRuns, artifact: file('a.csv') }),
      withRuns,
    ],
    [
      'a list turned on hides the file',
      showList(withFile, 'showFiles', true),
      { ...closedPanel(), showFiles: true },
    ],
    [
      'a list turned off keeps the file',
      showList({ ...withFile, showRuns: true }, 'showRuns', false),
      withFile,
    ],
  ])('%s', (_name, panel, expected) => {
    expect(panel).toEqual(expected);
  });
});
