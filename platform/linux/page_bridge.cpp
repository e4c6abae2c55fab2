#include "page_bridge.h"

#include "tamsu/platform/webview_shell.h"

#include <algorithm>
#include <cctype>

namespace tamsu::platform {

std::string to_script_literal(Json const& value) {
    std::string const json = to_compact_json(value);
    std::string literal;
    literal.reserve(json.size());
    std::size_t copied = 0;
    // U+2028 and U+2029 end a line in older script parsers; escape them to be safe anywhere.
    for (std::size_t at = json.find('\xE2'); at != std::string::npos; at = json.find('\xE2', at + 1)) {
        if (json.compare(at, 3, "\xE2\x80\xA8") != 0 && json.compare(at, 3, "\xE2\x80\xA9") != 0)
            continue;
        literal.append(json, copied, at - copied);
        literal += json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        copied = at + 3;
    }
    literal.append(json, copied);
    return literal;
}

bool has_own_origin(std::string_view uri) {
    std::string_view const origin(own_origin);
    return uri == origin || (uri.starts_with(origin) && uri[origin.size()] == '/');
}

bool is_web_address(std::string_view uri) {
    auto const starts_with = [&](std::string_view prefix) {
        return uri.size() >= prefix.size() &&
               std::ranges::equal(uri.substr(0, prefix.size()), prefix, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    return starts_with("http://") || starts_with("https://");
}

// Both sides talk through events on the top document: a call goes down as
// "tamsu-bridge:call" {id, command, args}, its answer comes back as "tamsu-bridge:reply", and an
// event of the shell as "tamsu-bridge:event" {event, payload}. Details are texts, which cross
// between script worlds unchanged. A value's answer is its id, a line break and the value's JSON
// text as the back end wrote it, so that a large value is parsed once and never copied into
// another JSON text; a failure is the JSON text {id, error}.

std::string page_script(bool paints_on_processor) {
    return R"JS((() => {
  const pending = new Map();
  const listeners = new Map();
  let lastId = 0;
  const errorText = (error) =>
    typeof error === 'string' ? error : String((error && error.message) || error);
  document.addEventListener('tamsu-bridge:reply', (event) => {
    const detail = event.detail;
    const failed = detail.startsWith('{');
    const cut = detail.indexOf('\n');
    const id = failed ? JSON.parse(detail).id : Number(detail.slice(0, cut));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (failed) {
      call.reject(JSON.parse(detail).error);
      return;
    }
    try {
      call.resolve(JSON.parse(detail.slice(cut + 1)));
    } catch (error) {
      call.reject(errorText(error));
    }
  });
  document.addEventListener('tamsu-bridge:event', (event) => {
    const { event: name, payload } = JSON.parse(event.detail);
    for (const callback of [...(listeners.get(name) ?? [])]) {
      try {
        callback(payload);
      } catch (error) {
        console.error(error);
      }
    }
  });
  const bridge = {
    paintsOnProcessor: )JS" +
           std::string(paints_on_processor ? "true" : "false") + R"JS(,
    invoke(command, args) {
      return new Promise((resolve, reject) => {
        const id = ++lastId;
        let detail;
        try {
          detail = JSON.stringify({ id, command, args: args ?? {} });
        } catch (error) {
          reject(errorText(error));
          return;
        }
        pending.set(id, { resolve, reject });
        const call = new CustomEvent('tamsu-bridge:call', { detail, cancelable: true });
        // The channel's side cancels the event when it takes the call.
        if (document.dispatchEvent(call)) {
          pending.delete(id);
          reject('the bridge to the application is not available');
        }
      });
    },
    listen(event, callback) {
      let callbacks = listeners.get(event);
      if (!callbacks) {
        callbacks = new Set();
        listeners.set(event, callbacks);
      }
      callbacks.add(callback);
      return () => callbacks.delete(callback);
    },
  };
  Object.defineProperty(window, '__TAMSU__', { value: Object.freeze(bridge) });
})();)JS";
}

std::string channel_script(std::string const& token) {
    return R"JS((() => {
  const token = ')JS" +
           token + R"JS(';
  const channel = window.webkit.messageHandlers.)JS" +
           channel_name + R"JS(;
  const errorText = (error) =>
    typeof error === 'string' ? error : String((error && error.message) || error);
  const reply = (detail) => document.dispatchEvent(new CustomEvent('tamsu-bridge:reply', { detail }));
  document.addEventListener('tamsu-bridge:call', (event) => {
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    event.preventDefault();
    const { id, command, args } = call;
    Promise.resolve()
      .then(() => channel.postMessage({ token, command, args }))
      .then(
        (value) => reply(`${id}\n${typeof value === 'string' ? value : JSON.stringify(value)}`),
        (error) => reply(JSON.stringify({ id, ok: false, error: errorText(error) })),
      );
  });
  Object.defineProperty(globalThis, '__tamsuDeliver', {
    value: (detail) => document.dispatchEvent(new CustomEvent('tamsu-bridge:event', { detail })),
  });
})();)JS";
}

std::string event_script(std::string const& event, Json const& payload) {
    Json message = Json::object();
    message["event"] = event;
    message["payload"] = payload;
    // The message is written once, as an object literal: its text as a string literal would escape
    // every escape again. The event's detail must be text to pass between the two worlds.
    return "globalThis.__tamsuDeliver?.(JSON.stringify(" + to_script_literal(message) + "))";
}

} // namespace tamsu::platform
