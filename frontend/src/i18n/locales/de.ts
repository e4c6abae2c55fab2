import type { Catalogue } from '../catalogue';

export const de: Catalogue = {
  common: {
    actions: {
      save: 'Speichern',
      cancel: 'Abbrechen',
      remove: 'Entfernen',
    },
  },
  nav: {
    projects: {
      title: 'Projekte',
    },
    history: {
      title: 'Verlauf',
    },
  },
  settings: {
    page: {
      title: 'Einstellungen',
    },
  },
  runs: {
    title: 'Läufe',
  },
  session: {
    live: {
      title: 'Arbeitsbereich',
    },
  },
  inspector: {
    viewer: {
      invalid: 'Ungültiger Viewer-Link.',
      close: 'Viewer schließen',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'Notebooks',
    },
    files: {
      title: 'Dateien',
    },
    skills: {
      title: 'Fähigkeiten',
    },
    notFound: {
      title: '404 — Nicht gefunden',
      hint: 'Diese Seite existiert nicht.',
      backLink: 'Zurück zum Arbeitsbereich',
    },
    agents: {
      title: 'Agenten',
    },
  },
};
