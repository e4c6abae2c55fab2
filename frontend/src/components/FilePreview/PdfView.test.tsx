import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../Tooltip/Tooltip';
import { PdfView } from './PdfView';

// pdf.js stands in here as its answer: the document could not be read.
vi.mock('./pdfPages', () => ({
  openPdf: (_url: string, _container: HTMLElement, onError: (m: string) => void) => {
    queueMicrotask(() => onError('Invalid PDF structure.'));
    return { draw: () => {}, stop: () => {} };
  },
}));

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

it('says why a PDF could not be shown instead of leaving an empty area', async () => {
  render(
    <TooltipProvider>
      <PdfView url="http://127.0.0.1:1/broken.pdf" />
    </TooltipProvider>,
  );
  expect((await screen.findByRole('alert')).textContent).toBe(
    'Could not show this PDF: Invalid PDF structure.',
  );
});
