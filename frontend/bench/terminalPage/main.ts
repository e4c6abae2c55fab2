// A bare page with the terminal pane's emulator and renderer and nothing else, sized as the pane
// (`?width=&height=` in pixels): `terminalPage.receive(url)` writes into it what the streamed answer at
// `url` holds, piece by piece as it arrives.
// First: the emulator's screen decides how to draw as it loads.
import './processorWindow';
import { createTerminalScreen } from '../../src/terminal/terminalScreen';

const query = new URLSearchParams(location.search);
const { container, terminal, fit } = createTerminalScreen();
container.style.width = `${Number(query.get('width') ?? 800)}px`;
container.style.height = `${Number(query.get('height') ?? 600)}px`;
document.body.appendChild(container);
fit.fit();

(window as unknown as { terminalPage: object }).terminalPage = {
  receive(url: string) {
    terminal.reset();
    void fetch(url).then(async (response) => {
      const decoder = new TextDecoder();
      const reader = response.body!.getReader();
      for (let piece = await reader.read(); !piece.done; piece = await reader.read())
        terminal.write(decoder.decode(piece.value, { stream: true }));
    });
  },
};
