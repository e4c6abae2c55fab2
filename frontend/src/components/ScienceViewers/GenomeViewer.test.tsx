// @vitest-environment jsdom
import { render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TooltipProvider } from '../Tooltip/Tooltip';
import * as genome from './genome';
import GenomeViewer from './GenomeViewer';

// Stands in for the track reader's worker: records what the page posts.
const { RecordingWorker } = vi.hoisted(() => {
  class RecordingWorker {
    static last: RecordingWorker | undefined;
    posted: unknown[] = [];
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror: ((event: { message: string }) => void) | null = null;
    constructor() {
      RecordingWorker.last = this;
    }
    postMessage(message: unknown) {
      this.posted.push(message);
    }
    terminate() {}
  }
  return { RecordingWorker };
});

vi.mock('./genomeWorker?worker', () => ({ default: RecordingWorker }));
vi.mock('./genome', async (original) => {
  const actual = await original<typeof genome>();
  return { ...actual, readAnnotations: vi.fn(actual.readAnnotations) };
});

const file = [
  'track name=peaks',
  'chr1\t100\t400\tpeakA\t5\t+',
  'chr1\t900\t1200\tpeakB\t7\t-',
].join('\n');

afterEach(() => vi.unstubAllGlobals());

describe('GenomeViewer', () => {
  it('has the worker cut the file into features, and draws what it answers', async () => {
    vi.stubGlobal('Worker', RecordingWorker);
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe() {}
        disconnect() {}
      },
    );
    const read = vi.mocked(genome.readAnnotations);
    const { container } = render(
      <TooltipProvider>
        <GenomeViewer filename="peaks.bed" text={file} />
      </TooltipProvider>,
    );
    const worker = RecordingWorker.last!;
    expect(worker.posted).toEqual([{ text: file, format: 'bed' }]);
    expect(read).not.toHaveBeenCalled();
    const set = (await vi.importActual<typeof genome>('./genome')).readAnnotations(file, 'bed');
    worker.onmessage?.({ data: { set } });
    await waitFor(() =>
      expect(container.querySelectorAll('.genome-viewer__track rect').length).toBeGreaterThan(0),
    );
    expect(read).not.toHaveBeenCalled();
  });
});
