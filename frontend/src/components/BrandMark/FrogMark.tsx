/** The product's mark in one theme's colours, with no state: the static page draws it too. */
export function FrogMark({ dark, className }: { dark: boolean; className?: string }) {
  const body = dark ? '#f1eee8' : '#1e1e1e';
  const eye = dark ? '#1c1a17' : '#ffffff';
  return (
    <svg
      className={className}
      viewBox="0 0 64 64"
      role="img"
      aria-hidden
      data-mark={dark ? 'tamsu-frog-white' : 'tamsu-frog-black'}
    >
      <circle cx="20" cy="20" r="11" fill={body} />
      <circle cx="44" cy="20" r="11" fill={body} />
      <path d="M8 36c0-9 10-14 24-14s24 5 24 14c0 12-11 20-24 20S8 48 8 36z" fill={body} />
      <circle cx="20" cy="19" r="5" fill={eye} />
      <circle cx="44" cy="19" r="5" fill={eye} />
      <circle cx="21" cy="19" r="2.2" fill={body} />
      <circle cx="45" cy="19" r="2.2" fill={body} />
      <path
        d="M22 40c5 4 15 4 20 0"
        stroke="#1fb958"
        strokeWidth="3"
        strokeLinecap="round"
        fill="none"
      />
    </svg>
  );
}
