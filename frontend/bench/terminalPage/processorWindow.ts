// What the desktop window tells its page when it paints on the processor, as the bare view does,
// so that the emulator picks the renderer it picks in the window. Nothing here reaches a back end.
window.__TAMSU__ = {
  invoke: () => Promise.reject(new Error('no back end in this page')),
  listen: () => () => {},
  paintsOnProcessor: true,
};
