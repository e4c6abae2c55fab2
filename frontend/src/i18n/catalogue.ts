export const NAMESPACES = [
  'common',
  'nav',
  'settings',
  'runs',
  'session',
  'inspector',
  'errors',
  'pages',
] as const;

export type Namespace = (typeof NAMESPACES)[number];

export interface Texts {
  [key: string]: string | Texts;
}

export type Catalogue = Record<Namespace, Texts>;
