import { describe, expect, it } from 'vitest';
import { MAX_IMAGE_BYTES, promptFiles } from './attachments';

const stored: Record<string, unknown> = {
  'fig.png': { mime: 'IMAGE/PNG', encoding: 'base64', data: 'iVBOR', size: 5 },
  'huge.jpg': { mime: 'image/jpeg', encoding: 'base64', data: 'x', size: MAX_IMAGE_BYTES + 1 },
  'plot.svg': { mime: 'image/svg+xml', encoding: 'utf8', data: '<svg/>', size: 6 },
  'notes.md': { mime: 'text/markdown', encoding: 'utf8', data: '# x', size: 3 },
};

describe('attached files', () => {
  it('send readable images inline and name the images that could not be sent', async () => {
    const read = (path: string) =>
      path in stored ? Promise.resolve(stored[path]) : Promise.reject(new Error('gone'));
    const paths = ['fig.png', 'huge.jpg', 'plot.svg', 'notes.md', 'lost.webp', 'lost.csv'];
    await expect(
      promptFiles(
        paths.map((path) => ({ path })),
        read,
      ),
    ).resolves.toEqual({
      files: [{ mime: 'image/png', filename: 'fig.png', url: 'data:image/png;base64,iVBOR' }],
      unsent: ['huge.jpg', 'lost.webp'],
    });
  });
});
