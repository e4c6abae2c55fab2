import { describe, expect, it } from 'vitest';
import {
  artifactCategory,
  artifactForPath,
  codeLanguage,
  extensionOf,
  inspectorDataFor,
  isByteKind,
  isTextKind,
  isUrlKind,
  previewKind,
} from './fileKinds';
import { artifactFromToolCall, presentationFromToolCall } from '../agent/toolArtifacts';

describe('previewKind and artifactCategory', () => {
  it.each([
    // name, kind, category
    ['DOSCAR', 'dos', 'data'],
    ['runs/doscar.relaxed', 'dos', 'data'],
    ['run1.dos', 'dos', 'data'],
    ['notes.DOS', 'dos', 'data'],
    ['EIGENVAL.gz', 'bands', 'data'],
    ['C:\\work\\EIGENVAL', 'bands', 'data'],
    ['image.SVG', 'image', 'figure'],
    ['data.parquet', 'text', 'table'],
    ['page.htm', 'html', 'data'],
    ['paper.pdf', 'pdf', 'report'],
    ['clip.m4v', 'video', 'figure'],
    ['t.tsv', 'table', 'table'],
    ['README.markdown', 'markdown', 'data'],
    ['notes.md', 'markdown', 'report'],
    ['deck.pptx', 'pptx', 'report'],
    ['book.xlsx', 'xlsx', 'table'],
    ['part.glb', 'mesh', 'model'],
    ['sky.fts', 'fits', 'figure'],
    ['codes.qcode', 'qcode', 'data'],
    ['grid.anom', 'anomaly', 'figure'],
    ['alloy.phase', 'phase', 'figure'],
    ['ligand.mol2', 'molecule', 'data'],
    ['protein.pdb', 'molecule', 'data'],
    ['calls.vcf', 'genome', 'data'],
    ['analysis.py', 'text', 'script'],
    ['Makefile', 'text', 'data'],
    ['archive.tar.gz', 'text', 'data'],
    ['.env', 'text', 'data'],
  ])('%s previews as %s and is a %s', (name, kind, category) => {
    expect(previewKind(name)).toBe(kind);
    expect(artifactCategory(extensionOf(name.split(/[/\\]/).pop()!))).toBe(category);
  });

  it('fetches each kind in exactly the groups that need it', () => {
    const groups = (name: string) => {
      const kind = previewKind(name);
      return [isUrlKind(kind), isTextKind(kind), isByteKind(kind)];
    };
    expect(groups('a.html')).toEqual([true, true, false]);
    expect(groups('a.pdf')).toEqual([true, false, false]);
    expect(groups('a.csv')).toEqual([false, true, false]);
    expect(groups('DOSCAR')).toEqual([false, false, true]);
    expect(groups('a.xlsx')).toEqual([false, false, true]);
  });
});

describe('code languages and references', () => {
  it.each([
    ['a.py', 'python'],
    ['a.R', 'r'],
    ['a.jl', 'julia'],
    ['a.sh', 'bash'],
    ['a.tex', 'latex'],
    ['a.md', 'markdown'],
    ['a.csv', 'plaintext'],
    ['a.json', undefined],
  ])('%s has the language %s', (name, language) => {
    expect(codeLanguage(name)).toBe(language);
  });

  it('makes notebook data for .ipynb files and file data with a language otherwise', () => {
    expect(inspectorDataFor(artifactForPath('work/a.ipynb'))).toEqual({
      variant: 'notebook-file',
      path: 'work/a.ipynb',
    });
    expect(inspectorDataFor(artifactForPath('src/fit.py'))).toEqual({
      variant: 'file',
      path: 'src/fit.py',
      filename: 'fit.py',
      artifact: 'script',
      language: 'python',
    });
  });

  it('turns a finished edit call into a reference to the file, not to its new fragment', () => {
    const ref = artifactFromToolCall({
      tool: 'edit',
      status: 'success',
      input: { filePath: 'src/model.py', new_str: 'x = 1' },
    });
    expect(ref).toMatchObject({
      path: 'src/model.py',
      filename: 'model.py',
      artifact: 'script',
      tool: 'edit',
      language: 'python',
    });
    expect(ref).not.toHaveProperty('content');
    expect(
      artifactFromToolCall({ tool: 'jupyter_edit', status: 'success', input: { path: 'n.ipynb' } }),
    ).toMatchObject({ artifact: 'notebook' });
    expect(artifactFromToolCall({ tool: 'write', status: 'failed', input: { path: 'a.py' } })).toBe(
      undefined,
    );
  });

  it.each([
    [
      { path: 'fig.png', display: 'panel' },
      { mode: 'panel', target: 'current-screen' },
    ],
    [
      {
        path: 'fig.png',
        display: 'inline',
        title: 'Fit',
        placement: 'bottom',
        target: 'new-screen',
      },
      { mode: 'inline', placement: 'bottom', target: 'new-screen' },
    ],
    [{ path: 'fig.png', display: 'popup' }, undefined],
    [{ path: '  ', display: 'panel' }, undefined],
  ])('present_artifact with %j', (input, expected) => {
    const presented = presentationFromToolCall({
      tool: 'present_artifact',
      status: 'success',
      callId: 'call-7',
      input,
    });
    if (expected === undefined) return expect(presented).toBeUndefined();
    expect(presented).toMatchObject(expected);
    expect(presented?.ref.presentation?.requestId).toBe('call-7');
  });
});
