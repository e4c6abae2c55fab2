// The desktop window's command channel (window.__TAMSU__), for the front end running in Chromium,
// where the WebKitGTK window and its bridge to the back end cannot exist. Installed before the
// page's scripts; a test sets window.__fakeBridge.answers[command] to a value, a function of the
// arguments, or {error: "text"} (an object of that one key: answers of the back end may carry an
// `error` of null beside other keys), and reads the calls in window.__fakeBridge.calls. A test sends
// a back-end event with window.__fakeBridge.emit(event, payload).
(() => {
  // What the back end answers where a test sets nothing and null would not do.
  const answers = {
    folder_agent_trust: {
      trusted: true,
      programs: [],
      requests: [],
      approvals: [],
      instructions: [],
      agents: [],
      sharing: [],
      unreadable: [],
      other: [],
      readWhileUntrusted: [],
      fingerprint: "",
    },
  };
  const calls = [];
  const listeners = new Map();
  const emit = (event, payload) => {
    for (const callback of listeners.get(event) ?? []) callback(payload);
  };
  window.__fakeBridge = { answers, calls, emit };
  window.__TAMSU__ = {
    invoke(command, args) {
      calls.push({ command, args: args ?? {} });
      const answer = answers[command];
      const value = typeof answer === "function" ? answer(args ?? {}) : answer;
      return Promise.resolve(value ?? null).then((settled) =>
        settled && typeof settled === "object" && Object.keys(settled).join() === "error"
          ? Promise.reject(settled.error)
          : settled,
      );
    },
    listen(event, callback) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(callback);
      return () => listeners.get(event).delete(callback);
    },
  };
})();
