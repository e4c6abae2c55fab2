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
    sidebar: {
      label: 'Barre latérale',
      sections: 'Sections de la barre latérale',
      tabs: {
        work: 'Travail',
        spaces: 'Espaces',
        settings: 'Réglages',
      },
      collapse: 'Réduire la barre latérale',
      collapseWithShortcut: 'Réduire la barre latérale ({{shortcut}})',
      expand: 'Déployer la barre latérale',
      expandWithShortcut: 'Déployer la barre latérale ({{shortcut}})',
    },
    work: {
      newConversation: 'Nouvelle conversation',
      search: 'Rechercher',
      agents: 'Agents',
      skills: 'Compétences',
    },
    projectList: {
      all: 'Tous les projets',
      allCount: 'Tous les projets +{{count}}',
      add: 'Ajouter un projet',
      fromScratch: 'Partir de zéro',
      existingFolder: 'Utiliser un dossier existant',
      newProject: 'Nouveau projet',
      imported: 'importé',
      pinned: 'Épinglé',
      renameHint: 'Double-cliquez pour renommer',
      newSessionIn: 'Nouvelle session dans {{name}}',
      actions: 'Actions du projet',
      newSession: 'Nouvelle session',
      rename: 'Renommer',
      openFolder: 'Ouvrir le dossier',
      pin: 'Épingler',
      unpin: 'Désépingler',
      removeAction: 'Retirer',
      noSessions: "Aucune session pour l'instant.",
      search: 'Rechercher des projets',
      noMatch: 'Aucun projet ne correspond.',
      columns: {
        name: 'Nom',
        sources: 'Sources',
        updated: 'Modifié',
      },
      openPath: 'Ouvrir {{path}}',
      more: 'Plus',
      nameDialog: {
        title: 'Nommer le projet',
        subtitle: 'Court et facile à reconnaître',
        placeholder: 'Nom du projet',
        default: 'Nouveau projet',
      },
      importDialog: {
        title: 'Importer un dossier existant',
        text: 'Choisissez comment Tamsu doit utiliser « {{name}} ».',
        inPlace: 'Utiliser sur place',
        inPlaceHint:
          "Travaille directement sur les fichiers d'origine, sans copie. macOS peut demander l'accès au dossier choisi.",
        copy: "Copier dans l'espace de travail",
        copyHint:
          "Crée une copie gérée et laisse l'original intact, mais occupe de l'espace disque supplémentaire.",
      },
      remove: {
        title: 'Retirer {{name}} ?',
        body: 'Le projet est retiré de la barre latérale. Les fichiers sur le disque ne sont pas supprimés.',
        bodyCopy:
          "La copie gérée est supprimée de l'espace de travail. Le dossier source d'origine est conservé, mais les sessions existantes n'auront plus leurs fichiers d'espace de travail.",
        confirm: 'Retirer',
      },
    },
    sessions: {
      title: 'Sessions',
      all: 'Toutes les sessions',
      allCount: 'Toutes les sessions +{{count}}',
      none: "Aucune conversation pour l'instant.",
      working: 'En cours',
      chat: 'Discussion',
      work: 'Travail',
      renameHint: 'Double-cliquez pour renommer',
      deleteNamed: 'Supprimer {{title}}',
      actions: 'Actions de la session',
      rename: 'Renommer',
      addToProject: 'Ajouter au projet',
      noProjects: "Aucun projet pour l'instant",
      archive: 'Archiver',
      delete: 'Supprimer',
      newSession: 'Nouvelle session',
      deleteDialog: {
        title: 'Supprimer la session ?',
        body: '{{title}} et ses messages seront supprimés. Cette action est irréversible.',
      },
    },
    inbox: {
      title: 'Boîte de réception',
      markAllRead: 'Tout marquer comme lu',
      waiting: 'Vous attend',
      finished: 'Terminé',
    },
    connection: {
      connecting: "Connexion au moteur de l'agent…",
      loading: 'Chargement des conversations…',
      unavailable: "Connexion indisponible. Impossible d'actualiser les conversations.",
      loadFailed: 'Impossible de charger les conversations.',
      retry: 'Réessayer',
    },
    titles: {
      newConversation: 'Nouvelle conversation',
      untitled: 'Sans titre',
      subtask: 'Sous-tâche',
    },
    age: {
      now: 'maintenant',
    },
    timeGroups: {
      today: "Aujourd'hui",
      yesterday: 'Hier',
      week: '7 derniers jours',
      month: '30 derniers jours',
      older: 'Plus ancien',
    },
    spaces: {
      groups: {
        knowledge: 'Connaissances',
        connections: 'Connexions',
        tools: 'Outils',
        workspace: 'Espace de travail',
      },
      entries: {
        memory: 'Mémoire',
        connectors: 'Connecteurs',
        browser: 'Navigateur',
        computer: "Contrôle de l'ordinateur",
        compute: 'Calcul',
        files: 'Fichiers',
        notebooks: 'Notebooks',
        runs: 'Exécutions',
      },
    },
    settingsSections: {
      general: 'Général',
      appearance: 'Apparence',
      models: 'Modèles',
      runtime: 'Moteur',
      remote: 'Accès à distance',
      privacy: 'Confidentialité',
    },
    historyScreen: {
      title: 'Toutes les sessions',
      exportButton: 'Exporter',
      exporting: '{{count}} exportées…',
      search: 'Rechercher des conversations',
      showArchived: 'Afficher les archives',
      noMatch: 'Aucune conversation ne correspond.',
      loadMore: 'Charger plus',
      loading: 'Chargement…',
      archivedBadge: 'archivée',
      actionsFor: 'Actions pour {{title}}',
      restore: 'Restaurer',
      export: {
        title: 'Exporter les conversations ?',
        body: "Chaque conversation est écrite dans un fichier Markdown du dossier de votre choix, des plus récentes aux plus anciennes, avec un index. Rien n'est supprimé ni modifié.",
        bodySearch:
          "Les conversations correspondant à « {{query}} » sont écrites en fichiers Markdown dans le dossier de votre choix, avec un index. Rien n'est supprimé ni modifié.",
        choose: 'Choisir un dossier',
        done_one: '{{count}} conversation exportée.',
        done_other: '{{count}} conversations exportées.',
        doneFailed_one: "{{count}} conversation exportée ; {{failed}} n'ont pas pu être lues.",
        doneFailed_other: "{{count}} conversations exportées ; {{failed}} n'ont pas pu être lues.",
      },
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
    signIn: {
      title: 'Se connecter à Tamsu',
      text: "L'IA de votre laboratoire passe par votre compte Tamsu. Connectez-vous une fois sur cet ordinateur pour commencer.",
      button: 'Se connecter avec Tamsu',
      checkCode:
        'Vérifiez que ce code correspond à celui affiché dans votre navigateur, puis confirmez-y :',
      codeLabel: 'Code de connexion',
      waiting: 'En attente de confirmation…',
      openAgain: 'Rouvrir le navigateur',
      unreachable: 'Impossible de joindre Tamsu : {{message}}',
      badAnswer: 'Tamsu a envoyé une réponse incomplète',
      expired: 'Le code a expiré. Recommencez.',
      refused: 'La connexion a été refusée.',
    },
    token: {
      title: 'Accès à distance',
      text: "Saisissez le jeton d'accès de l'application de bureau → Réglages → Accès à distance.",
      field: "Jeton d'accès",
      connect: 'Se connecter',
      failed: "Échec de la modification de l'accès à distance",
    },
    palette: {
      title: 'Palette de commandes',
      placeholder: 'Tapez une commande…',
      empty: 'Aucun résultat.',
      actions: {
        new: 'Nouvelle session',
        analyze: 'Analyser mes données (nouveau flux)',
        review: 'Auditer un rapport (traçabilité)',
        notebooks: 'Ouvrir les notebooks',
        skills: 'Gérer les compétences',
        settings: 'Ouvrir les réglages',
        theme: 'Changer de thème (clair / sombre)',
        tour: 'Revoir la visite guidée',
      },
    },
    jump: {
      title: 'Aller à',
      empty: 'Aucune correspondance',
      newSession: 'Nouvelle session dans {{project}}',
      newTerminal: 'Nouveau terminal dans {{project}}',
      newScreen: 'Nouvel écran dans {{project}}',
      sessionFallback: 'Sessions',
      sections: {
        actions: 'Actions',
        projects: 'Projets',
        screens: 'Écrans',
        panes: 'Panneaux ouverts',
        sessions: 'Sessions',
      },
    },
    home: {
      greeting: "Prêt quand vous l'êtes.",
      greetingNamed: "Prêt quand vous l'êtes, {{name}}.",
      startWith: 'Commencer par…',
      exampleFailed: "Impossible de préparer l'exemple : {{message}}",
    },
    starters: {
      demo: {
        title: 'Une analyse de démonstration, de bout en bout',
        description:
          'Simuler un jeu de données, ajuster un modèle et produire une figure et un rapport traçable.',
      },
      analyze: {
        title: 'Analyser mes données',
        description: "Indiquez à l'agent un fichier ajouté ; recevez des figures et un rapport.",
      },
      audit: {
        title: "Auditer la traçabilité d'un rapport",
        description:
          'Vérifier les citations, les chiffres sans source et la cohérence entre figures et code.',
      },
      'example-airway': {
        title: 'Explorer un exemple : RNA-seq et dexaméthasone',
        description:
          'Comptages réels de cellules des voies respiratoires : expression différentielle, enrichissement de voies, figures et rapport.',
      },
      'example-climate': {
        title: 'Explorer un exemple : tendances climatiques',
        description:
          'Données réelles NASA GISTEMP — tendance, comparaison par décennie, figure et rapport.',
      },
    },
    tour: {
      stepOf: 'Étape {{current}} sur {{total}}',
      later: 'Plus tard',
      start: 'Commencer',
      skip: 'Passer',
      back: 'Retour',
      next: 'Suivant',
      done: 'Terminé',
      runExample: "Lancer l'exemple",
      welcome: {
        title: 'Bienvenue dans Tamsu',
        body: "Tamsu est votre assistant de recherche : il analyse vos données, produit figures et rapports, et montre d'où vient chaque résultat. Voici l'essentiel en une minute.",
      },
      steps: {
        composer: {
          title: 'Demandez ce que vous voulez',
          body: 'Décrivez votre question ou votre tâche avec vos mots. Entrée pour envoyer, Échap pour interrompre.',
        },
        attach: {
          title: 'Ajoutez vos données',
          body: 'Glissez un fichier dans la fenêtre ou cliquez ici. Tamsu y travaille dans le dossier de la session.',
        },
        mode: {
          title: "Planifier d'abord",
          body: 'En mode Plan, Tamsu étudie la demande et propose un plan sans modifier aucun fichier. Passez en mode Construire quand le plan vous convient.',
        },
        approval: {
          title: 'Vous gardez la main',
          body: "Avec « Approuver pour moi », Tamsu demande votre accord avant de supprimer, d'installer ou de se connecter à distance.",
        },
        sidebar: {
          title: 'Retrouvez votre travail',
          body: 'Chaque conversation est une session. Regroupez vos sessions dans un projet, lié à un dossier de votre ordinateur.',
        },
        starters: {
          title: 'Essayez maintenant',
          body: "Lancez l'exemple « RNA-seq et dexaméthasone » pour voir Tamsu analyser de vrais comptages et produire figures et rapport traçable, de bout en bout.",
          bodyHidden:
            "Tapez votre première demande dans le champ ci-dessous. Agrandissez la fenêtre pour voir les exemples prêts à l'emploi en dessous.",
        },
      },
    },
  },
};
