import type { Catalogue } from '../catalogue';

export const fr: Catalogue = {
  common: {
    actions: {
      save: 'Enregistrer',
      cancel: 'Annuler',
      remove: 'Retirer',
    },
  },
  nav: {
    projects: {
      title: 'Projets',
    },
    history: {
      title: 'Historique',
    },
  },
  settings: {
    page: {
      title: 'Paramètres',
    },
  },
  runs: {
    title: 'Exécutions',
  },
  session: {
    live: {
      title: 'Espace de travail',
    },
  },
  inspector: {
    viewer: {
      invalid: 'Lien de visionneuse non valide.',
      close: 'Fermer la visionneuse',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'Notebooks',
    },
    files: {
      title: 'Fichiers',
    },
    skills: {
      title: 'Compétences',
    },
    notFound: {
      title: '404 — Introuvable',
      hint: "Cette page n'existe pas.",
      backLink: "Retour à l'espace de travail",
    },
    agents: {
      title: 'Agents',
    },
  },
};
