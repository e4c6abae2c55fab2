/** A status line while the file waits for its workspace or loads. */
export function PreviewSpinner({ text }: { text: string }) {
  return (
    <div className="file-preview__waiting" role="status">
      <span className="file-preview__spinner" aria-hidden="true" />
      <span>{text}</span>
    </div>
  );
}
