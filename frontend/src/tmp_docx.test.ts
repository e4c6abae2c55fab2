// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { it } from 'vitest';
it('renders', async () => {
  const { renderAsync } = await import('docx-preview');
  const page = document.createElement('div');
  document.body.append(page);
  await renderAsync(new Uint8Array(readFileSync('/tmp/pydocx.docx')), page, page, { inWrapper: true });
  console.log(page.innerHTML.length, page.textContent?.slice(-200));
  const styles = page.querySelectorAll('style');
  console.log('styles', styles.length, [...styles].map(s=>s.textContent!.length));
  console.log(page.innerHTML.slice(-1500));
});
