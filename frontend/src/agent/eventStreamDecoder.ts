// Server-sent events read from a fetched body: pieces end at a blank line, and a piece's data lines
// joined make one JSON value. Pieces without data, or whose data does not parse, are dropped.

export class EventStreamDecoder {
  private readonly text = new TextDecoder('utf-8');
  private pending = '';

  /** The JSON values completed by this chunk of bytes. */
  push(chunk: Uint8Array): unknown[] {
    this.pending += this.text.decode(chunk, { stream: true });
    const pieces = this.pending.split('\n\n');
    this.pending = pieces.pop() ?? '';
    return pieces.flatMap((piece) => {
      const value = parsePiece(piece);
      return value === undefined ? [] : [value];
    });
  }
}

function parsePiece(piece: string): unknown {
  const data = piece
    .split('\n')
    .filter((line) => line.startsWith('data:'))
    .map((line) => line.slice('data:'.length).trim());
  if (data.length === 0) return undefined;
  try {
    return JSON.parse(data.join('\n')) as unknown;
  } catch {
    return undefined;
  }
}
