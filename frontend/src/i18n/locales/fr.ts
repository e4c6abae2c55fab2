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
    toast: {
      configRebuilt:
        'Le fichier de réglages de l’environnement de l’agent n’a pas pu être lu : il a été déplacé vers {{path}} et recréé. Il faudra peut-être rajouter les fournisseurs et les serveurs MCP.',
    },
    appearance: {
      theme: 'Thème',
      light: 'Clair',
      dark: 'Sombre',
      system: 'Système',
    },
    page: {
      title: 'Paramètres',
    },
  },
  runs: {
    title: 'Exécutions',
  },
  session: {
    statusLine: {
      interrupted: 'Interrompu',
      done: 'Terminé',
      unfinished:
        'Interrompu — ce tour ne s’est pas terminé. Envoyez un nouveau message pour continuer.',
      contextCleared:
        'Contexte de la conversation effacé. Les fichiers restent dans le même dossier.',
      sendFailed: 'Échec de l’envoi : {{message}}',
      loadFailed: 'Impossible de charger les messages : {{message}}',
    },
    group: {
      defaultName: 'Écran {{n}}',
      defaultProject: 'Par défaut',
      newScreen: 'Nouvel écran',
      close: 'Fermer l’écran',
      tabs: 'Écrans',
      emptyTitle: 'Cet écran est vide',
      emptyHint:
        'Commencez ici une nouvelle conversation, ou faites glisser une conversation ou un panneau sur cet écran.',
    },
    splitInto: {
      right: 'Diviser à droite',
      down: 'Diviser en bas',
    },
    live: {
      title: 'Espace de travail',
      pane: {
        newConversation: 'Nouvelle conversation',
        conversation: 'Conversation',
        terminal: 'Terminal',
        files: 'Fichiers',
        close: 'Fermer le panneau',
        zoom: 'Occuper l’écran',
        unzoom: 'Rétablir la disposition',
        draftHint:
          'Faites glisser la barre de titre pour déplacer ce panneau vers un autre bord ou écran.',
      },
    },
    modelNotice: {
      replaced: 'Le modèle par défaut {{old}} n’est plus disponible — remplacé par {{model}}',
    },
    compaction: {
      whileRunning: 'Attendez la fin du tour en cours avant de compresser.',
      failed: 'Impossible de compresser le contexte.',
      done: 'Contexte compressé. La prochaine réponse utilisera la conversation compactée.',
    },
    attachments: {
      imagesUnsent: 'Impossible de lire {{names}} — le message a été envoyé sans l’image.',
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
