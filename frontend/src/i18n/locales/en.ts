// The reference catalogue: every other language translates exactly these keys.
import type { Catalogue } from '../catalogue';

export const en: Catalogue = {
  common: {
    actions: {
      save: 'Save',
      cancel: 'Cancel',
      remove: 'Remove',
    },
  },
  nav: {
    projects: {
      title: 'Projects',
    },
    history: {
      title: 'History',
    },
  },
  settings: {
    page: {
      title: 'Settings',
    },
  },
  runs: {
    title: 'Runs',
  },
  session: {
    live: {
      title: 'Workspace',
    },
  },
  inspector: {
    viewer: {
      invalid: 'Invalid viewer link.',
      close: 'Close viewer',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'Notebooks',
    },
    files: {
      title: 'Files',
    },
    skills: {
      title: 'Skills',
    },
    notFound: {
      title: '404 — Not found',
      hint: 'This page does not exist.',
      backLink: 'Back to workspace',
    },
    agents: {
      title: 'Agents',
    },
  },
};
