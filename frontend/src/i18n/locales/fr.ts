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
    terminal: {
      needsDesktop: 'Un terminal nécessite l’application de bureau.',
      exited: '[processus terminé]',
      rename: 'Nom du terminal',
      renameHint: 'Double-cliquer pour renommer',
      menu: {
        label: 'Menu du terminal',
        copy: 'Copier',
        paste: 'Coller',
        selectAll: 'Tout sélectionner',
        clear: 'Effacer',
        reveal: 'Afficher le dossier de travail',
        resume: 'Reprendre la dernière session {{agent}}',
        find: 'Rechercher…',
        rename: 'Renommer le terminal…',
        splitRight: 'Diviser à droite',
        splitDown: 'Diviser en bas',
        terminal: 'Terminal',
        session: 'Session',
        close: 'Fermer ce panneau',
      },
      find: {
        field: 'Rechercher',
        noResults: 'aucun résultat',
        matchCase: 'Respecter la casse',
        regex: 'Expression régulière',
        previous: 'Occurrence précédente',
        next: 'Occurrence suivante',
        close: 'Fermer la recherche',
      },
      close: {
        title: 'Fermer ce terminal ?',
        body: 'Le shell et tout ce qui s’y exécute encore seront arrêtés. L’historique n’est pas conservé.',
        confirm: 'Fermer le terminal',
        cancel: 'Annuler',
      },
      link: {
        openLink: 'Ouvrir le lien',
        copyLink: 'Copier le lien',
        openFile: 'Ouvrir le fichier',
        openWithSystem: 'Ouvrir avec l’application par défaut',
        copyPath: 'Copier le chemin',
        copied: 'Copié',
      },
    },
    notebook: {
      back: 'Retour aux notebooks',
      saved: 'Enregistré',
      unsaved: 'Non enregistré',
      openJupyter: 'Ouvrir dans JupyterLab',
      reload: 'Recharger (reprendre les modifications de l’agent)',
      close: 'Fermer l’inspecteur',
      loading: 'Ouverture du notebook…',
      countHint: 'Compteur d’exécution — [*] pendant l’exécution, [n] une fois exécutée',
      stop: 'Arrêter',
      stopHint: 'Arrêter — redémarre le noyau de ce notebook (les variables sont perdues)',
      run: 'Exécuter',
      ask: 'Interroger l’agent sur cette cellule',
      insertAbove: 'Insérer une cellule au-dessus',
      insertBelow: 'Insérer une cellule en dessous',
      delete: 'Supprimer cette cellule',
      cellLabel: 'Cellule {{n}}',
      figure: 'Figure de la cellule {{index}}',
      add: 'Ajouter une cellule',
      interpreterSuffix: ' — à modifier dans Réglages → Noyau Python local',
      noPython: 'pas de Python',
      noPythonFound: 'aucun Python trouvé',
      askHead: 'À propos de la cellule [{{n}}] de `{{file}}` :',
      askPrinted: 'Elle a affiché :',
      askAdded: 'Cellule ajoutée à la zone de saisie',
      saveFailed: 'Enregistrement impossible : {{error}}',
      readFailed: 'impossible de lire le notebook',
      interrupted: 'Interrompu — le noyau a été redémarré ; les variables ont été réinitialisées.',
      needsDesktop: 'Le noyau local nécessite l’application de bureau.',
      kernelError: 'erreur du noyau : {{error}}',
      jupyterOpening: 'Ouverture de JupyterLab dans votre navigateur…',
      jupyterSetup: 'Configurez d’abord Jupyter — Réglages → Serveurs MCP → Jupyter.',
      jupyterFailed: 'Impossible d’ouvrir JupyterLab : {{error}}',
    },
    acp: {
      status: {
        ready: 'Connecté',
        connecting: 'Connexion…',
        offline: 'Hors ligne',
        error: 'Erreur',
      },
      empty: 'Envoyez un message pour commencer.',
      placeholder: 'Message à l’agent',
      send: 'Envoyer',
      permission: {
        title: 'Demande d’autorisation',
        asks: 'L’agent demande : {{action}}',
        once: 'Autoriser une fois',
        always: 'Toujours autoriser',
        reject: 'Refuser',
        answered: 'Répondu',
      },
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
