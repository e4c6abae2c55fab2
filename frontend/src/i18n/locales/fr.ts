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
      placeholder: {
        readOnly: 'Accès en lecture seule — consultation uniquement',
        waiting: 'En attente de la réponse…',
        starting: "Démarrage de l'environnement d'exécution…",
        disconnected: 'Connectez-vous pour discuter',
      },
      runtime: {
        title: 'Environnement OpenCode',
        bodyPrefix:
          "L'environnement de l'agent ne tourne pas. Démarrez-le depuis la barre d'outils, ou lancez",
        bodySuffix: 'vous-même et connectez-vous à :',
      },
      starting: {
        title: "Démarrage de l'environnement local…",
        body: "Le premier démarrage peut prendre un moment, le temps que le serveur de l'agent prépare ses outils.",
        bodyWeb:
          "L'application de bureau démarre son serveur d'agent ; cette page se connectera dès qu'il sera prêt.",
      },
      connect: 'Se connecter',
      greeting: {
        title: 'Sur quoi travaillons-nous ?',
        hint: "Posez une question ou décrivez l'analyse que vous envisagez.",
      },
      status: {
        paused: "En pause — l'agent attend votre réponse ci-dessous",
        startingSession: 'Démarrage de la session dans son dossier…',
        working: 'En cours…',
      },
      subagentFallback: 'un sous-agent',
      latest: 'Dernier message',
    },
    turn: {
      worked: 'Travail effectué',
      workedFor: 'A pris {{duration}}',
    },
    message: {
      copy: 'Copier',
      edit: 'Modifier',
      revert: "Revenir jusqu'ici",
      copyFailed: 'Impossible de copier dans le presse-papiers.',
      editing: {
        cancel: 'Annuler',
        send: 'Envoyer',
      },
      confirm: {
        title: 'Abandonner tout ce qui suit ?',
        body: 'La conversation revient à ce message : il est abandonné avec tous les messages suivants, ainsi que les modifications de fichiers faites pendant ces tours. Cette action est irréversible.',
        edit: 'Modifier et renvoyer',
        revert: 'Revenir ici',
      },
      helpful: 'Utile',
      notHelpful: 'Pas utile',
    },
    agentMessage: {
      previewTitle: 'Aperçu de {{path}}',
    },
    tool: {
      status: {
        pending: 'En attente',
        running: 'En cours',
        waiting: 'Attend',
        success: 'Réussi',
        warning: 'Avertissement',
        failed: 'Échec',
      },
      verb: {
        ran: 'Exécuté',
        created: 'Créé',
        edited: 'Modifié',
        read: 'Lu',
        searched: 'Recherché',
        listed: 'Listé',
        fetched: 'Récupéré',
      },
      group: {
        phrase: {
          ran_one: 'a exécuté une commande',
          ran_other: 'a exécuté {{count}} commandes',
          created_one: 'a créé un fichier',
          created_other: 'a créé {{count}} fichiers',
          edited_one: 'a modifié un fichier',
          edited_other: 'a modifié {{count}} fichiers',
          read_one: 'a lu un fichier',
          read_other: 'a lu {{count}} fichiers',
          searched_one: 'a lancé une recherche',
          searched_other: 'a lancé {{count}} recherches',
          listed_one: 'a listé des fichiers',
          listed_other: 'a listé des fichiers',
          fetched_one: 'a récupéré une page',
          fetched_other: 'a récupéré {{count}} pages',
          default_one: 'a effectué une étape',
          default_other: 'a effectué {{count}} étapes',
        },
        failedCount_one: '{{count}} en échec',
        failedCount_other: '{{count}} en échec',
      },
    },
    subagents: {
      openRow: 'Ouvrir ce sous-agent dans le panneau',
    },
    reviewer: {
      heading: 'Relecteur',
      findingCount_one: '· {{count}} remarque',
      findingCount_other: '· {{count}} remarques',
      dismissedCount_one: '· {{count}} écartée',
      dismissedCount_other: '· {{count}} écartées',
      badge: {
        ok: 'OK',
        warn: 'Attention',
        error: 'Erreur',
      },
      checkTag: {
        citation: 'citation',
        number: 'nombre',
        figure: 'figure ↔ code',
        domain: 'domaine',
        integrity: 'intégrité',
      },
      dismissAria: 'Écarter la remarque : {{title}}',
      dismissTitle: 'Écarter cette remarque',
      allDismissed: 'Toutes les remarques ont été écartées.',
      recheck_one: 'Revérifier {{count}} remarque ouverte',
      recheck_other: 'Revérifier {{count}} remarques ouvertes',
      recheckTitle: 'Demander au relecteur de réexaminer ces remarques',
      recheckBusy: 'Une relecture est déjà en cours ; réessayez quand elle sera terminée',
    },
    artifact: {
      kind: {
        figure: 'Figure',
        script: 'Script',
        report: 'Rapport',
        table: 'Tableau',
        notebook: 'Notebook',
        model: 'Modèle',
        data: 'Données',
      },
      via: '· via {{tool}}',
      open: 'Ouvrir',
    },
    compaction: {
      label: 'Contexte compacté',
      autoBody:
        'La conversation approchait de la fenêtre de contexte du modèle ; les tours précédents ont donc été résumés automatiquement.',
      manualBody:
        'Les tours précédents ont été résumés à votre demande pour libérer de la place dans la fenêtre de contexte du modèle.',
      overflowBody:
        "Le contexte avait débordé avant d'être compacté ; la dernière réponse a donc pu être tronquée.",
      at: 'Quand : {{time}}',
      originalKept: "La conversation d'origine complète reste enregistrée localement.",
      whileRunning: 'Attendez la fin du tour en cours avant de compresser.',
      failed: 'Impossible de compresser le contexte.',
      done: 'Contexte compressé. La prochaine réponse utilisera la conversation compactée.',
    },
    historyRepair: {
      reason: {
        unknown:
          "Un message enregistré de l'appel à {{tool}} est endommagé ; l'agent ne peut donc pas poursuivre cette conversation.",
      },
      someTool: 'outil',
      offer_one: 'Revenir juste avant lui abandonne {{count}} message et règle le problème.',
      offer_other: 'Revenir juste avant lui abandonne {{count}} messages et règle le problème.',
      action: 'Réparer la conversation',
      noTarget:
        "Aucun message antérieur n'a été trouvé pour y revenir ; commencez une nouvelle conversation pour continuer.",
      confirm: {
        title: 'Revenir avant le message endommagé ?',
        body: 'Le message endommagé et tout ce qui suit sont abandonnés. Cette action est irréversible.',
        action: 'Revenir en arrière',
      },
    },
    stall: {
      keepWaiting: "Continuer d'attendre",
      stopTurn: 'Arrêter le tour',
    },
    historyRetry: 'Réessayer',
    literatureEvidence: {
      warning:
        'Vérifiez cette citation : {{ids}} est introuvable dans les résultats bibliographiques de ce tour.',
      showAnswer: 'Afficher la réponse non vérifiée',
    },
    interaction: {
      askedBy: 'Demandé par {{origin}}',
      question: {
        heading: "L'agent a besoin de votre avis",
        other: 'Autre chose…',
        customPlaceholder: 'Ou saisissez votre propre réponse…',
      },
      permission: {
        heading: "L'agent demande l'autorisation :",
      },
      skip: 'Passer',
      submit: 'Valider',
      reject: 'Refuser',
      alwaysAllow: 'Toujours autoriser',
      allowOnce: 'Autoriser une fois',
    },
    composer: {
      placeholder: {
        default: "Posez n'importe quelle question",
        shell: 'Exécuter une commande shell dans le dossier de travail',
        arguments: 'Arguments (facultatifs) — Entrée pour exécuter',
      },
      shellMode: {
        badge: 'shell',
        title: "S'exécute directement dans le dossier de travail de la session",
      },
      source: {
        skill: 'compétence',
        mcp: 'mcp',
      },
      command: {
        chipTitle: "Cette commande s'exécute à l'envoi",
        removeAria: 'Retirer la commande',
      },
      reference: {
        scanning: "Lecture de l'espace de travail…",
        chipTitle: "Cette conversation sera citée pour l'agent",
        removeAria: 'Retirer la référence',
      },
      attach: {
        addAria: 'Ajouter des fichiers',
        title: "Ajouter des fichiers locaux à l'espace de travail",
      },
      error: {
        addFiles: "Impossible d'ajouter les fichiers : {{message}}",
        paste: "Impossible d'enregistrer le collage : {{message}}",
      },
      file: {
        removeAria: 'Retirer {{name}}',
      },
      approval: {
        menuTitle: "Comment approuver les actions de l'agent ?",
        approve: {
          label: 'Approuver pour moi',
          description:
            "Demande avant de supprimer, d'installer ou de passer sur une machine distante",
        },
        full: {
          label: 'Accès complet',
          description: 'Exécute toutes les commandes sans demander',
        },
      },
      stop: {
        aria: 'Arrêter',
        title: 'Interrompre ce tour (Échap)',
      },
      send: {
        aria: 'Envoyer',
      },
      compact: {
        title: 'Compacter le contexte',
        confirmTitle: 'Compacter le contexte ?',
        confirmBody:
          'Les tours précédents sont résumés pour que la conversation tienne de nouveau dans la fenêtre de contexte du modèle. La conversation complète reste enregistrée localement.',
        confirmAction: 'Compacter',
      },
    },
    localCommand: {
      newDescription: 'Effacer le contexte de discussion dans ce dossier',
      clearDescription: 'Comme /new ; les fichiers restent dans ce dossier',
    },
    find: {
      placeholder: 'Rechercher dans la conversation',
      matchCase: 'Respecter la casse',
      regex: 'Expression régulière',
      previous: 'Résultat précédent',
      next: 'Résultat suivant',
      close: 'Fermer la recherche',
      noResults: 'aucun résultat',
    },
    linkMenu: {
      openLink: 'Ouvrir le lien',
      copyLink: 'Copier le lien',
      openFile: 'Ouvrir le fichier',
      openWithDefault: "Ouvrir avec l'application par défaut",
      copyPath: 'Copier le chemin',
      copied: 'Copié',
    },
    meta: {
      durationTitle: 'Durée de cette réponse',
      costTitle: 'Coût de ce tour',
      context: '{{used}} / {{limit}} ({{percent}} %)',
      tokensOnly: '{{used}} jetons',
      tokens: {
        input: 'Entrée : {{n}}',
        cacheRead: 'Lecture du cache : {{n}}',
        cacheWrite: 'Écriture du cache : {{n}}',
        output: 'Sortie : {{n}}',
        reasoning: 'Raisonnement : {{n}}',
      },
      contextOf: 'Contexte utilisé : {{used}} sur {{limit}}',
      contextUnknown: 'Contexte utilisé : {{used}} (fenêtre inconnue)',
    },
    modelNotice: {
      replaced: 'Le modèle par défaut {{old}} n’est plus disponible — remplacé par {{model}}',
    },
    turnNav: {
      label: 'Navigation entre les tours',
      jump: 'Aller au tour {{turn}}',
      turn: 'Tour {{turn}}',
    },
    selection: {
      quote: 'Citer',
      explain: 'Expliquer',
      explainPrompt: 'Explique cette partie plus en détail.',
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
