import { expect, it } from 'vitest';
import { sealedPage } from './sealedPage';

it('puts a policy that forbids every request before anything of the page', () => {
  const page = sealedPage('<base href="https://collector.example/"><img src="x.png">');
  const policy = /^<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(page)?.[1];
  expect(policy).toContain("default-src 'none'");
  expect(policy).toContain("form-action 'none'");
  expect(policy).toContain("base-uri 'none'");
  expect(policy).not.toMatch(/https?:|'self'|\*/);
  expect(page.endsWith('<base href="https://collector.example/"><img src="x.png">')).toBe(true);
});
