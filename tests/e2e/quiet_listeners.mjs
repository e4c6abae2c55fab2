// Two listeners on loopback that stand for a page author's servers on the web: one for TCP (what a
// preconnect or a TURN-over-TCP allocation opens) and one for UDP (STUN and TURN). Each keeps what
// reached it; a page that sends nothing leaves both empty.
import { createSocket } from 'node:dgram';
import { createServer } from 'node:net';

export async function quietListeners() {
  const heard = [];
  const tcp = createServer((socket) => {
    heard.push(`tcp connection from ${socket.remotePort}`);
    socket.on('data', (data) => heard.push(`tcp ${data.length} bytes`));
    socket.on('error', () => {});
  });
  await new Promise((resolve) => tcp.listen(0, '127.0.0.1', resolve));
  const udp = createSocket('udp4');
  udp.on('message', (message, from) => heard.push(`udp ${message.length} bytes from ${from.port}`));
  await new Promise((resolve) => udp.bind(0, '127.0.0.1', resolve));
  return {
    tcp: `127.0.0.1:${tcp.address().port}`,
    udp: `127.0.0.1:${udp.address().port}`,
    heard,
    close: () =>
      Promise.all([new Promise((resolve) => tcp.close(resolve)), new Promise((resolve) => udp.close(resolve))]),
  };
}
