// The full code editor needs a laid-out page; in tests a text field stands in for its typing.
export const CodeEditor = (props: {
  value: string;
  ariaLabel: string;
  onChange: (text: string) => void;
}) => (
  <textarea
    aria-label={props.ariaLabel}
    value={props.value}
    onChange={(event) => props.onChange(event.target.value)}
  />
);
