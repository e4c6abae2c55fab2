// The page lays nothing out under the test DOM: a found range gets a line of its own while its
// text is in the page, as in an engine, and none once its nodes were replaced.
export function stubFindLayout() {
  globalThis.ResizeObserver ??= class {
    observe() {}
    disconnect() {}
  } as never;
  Range.prototype.getBoundingClientRect = () => new DOMRect(10, 20, 40, 16);
  Range.prototype.getClientRects = function (this: Range) {
    const lines = this.startContainer.isConnected ? [new DOMRect(10, 20, 40, 16)] : [];
    return Object.assign(lines, { item: (index: number) => lines[index] ?? null });
  };
}
