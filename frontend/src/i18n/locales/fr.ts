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
  },
  inspector: {
    viewer: {
      invalid: 'Lien de visionneuse non valide.',
      close: 'Fermer la visionneuse',
    },
    filePreview: {
      artifactKind: {
        figure: 'figure',
        script: 'script',
        notebook: 'notebook',
        report: 'rapport',
        table: 'tableau',
        data: 'données',
        model: 'modèle',
      },
      waitingWorkspace:
        'En attente de l’espace de travail pour charger {{filename}}… (activez la session à laquelle appartient ce fichier pour l’afficher)',
      mobileNoPreview:
        'Impossible d’afficher ce type de fichier ici — téléchargez-le pour le consulter.',
      desktopOnly: 'L’aperçu est disponible dans l’application de bureau.',
      binaryNoPreview:
        'Ce fichier est binaire et n’a pas d’aperçu — ouvrez-le dans une autre application.',
      loading: 'Chargement de {{filename}}…',
      sourceDesktopOnly: 'La source est disponible dans l’application de bureau.',
      htmlPreviewTitle: 'Aperçu HTML',
      pdfPreviewTitle: 'Aperçu PDF',
      tabs: {
        preview: 'Aperçu',
        code: 'Code',
      },
      download: 'Télécharger',
      openInTamsu: 'Ouvrir dans une fenêtre Tamsu',
      openInTamsuTitle: 'Ouvrir cet aperçu dans une fenêtre Tamsu séparée',
      tooLarge: '{{filename}} est trop volumineux pour être affiché',
      tooLargeBody:
        'Les aperçus sont limités pour qu’un gros fichier ne bloque pas l’application. Inspectez-le sans le charger — la sonde des gros fichiers lit son schéma, sa forme, un échantillon et les chiffres clés en flux, sans jamais charger le fichier entier — ou ouvrez-le dans l’application du système.',
      inspectWithoutLoading: 'Inspecter sans charger',
      openExternally: 'Ouvrir à l’extérieur',
      noViewer:
        'Il n’y a pas encore d’aperçu pour {{filename}} ici — ouvrez-le dans l’application du système.',
      pointer: {
        format: 'Format',
        size: 'Taille',
        gzipped: '(compressé gzip)',
        approxRows: 'Lignes (env.)',
        rows: 'Lignes',
        approxReads: 'Lectures (env.)',
        approxSequences: 'Séquences (env.)',
        approxVariants: 'Variants (env.)',
        columns: 'Colonnes',
        readLength: 'Longueur des lectures',
        readLengthValue: '{{min}}–{{max}} (moyenne {{mean}})',
        samples: 'Échantillons',
        schema: 'Schéma',
        datasets: 'Jeux de données',
        sampleIds: 'Identifiants d’échantillons',
      },
      editorAria: 'Modification de {{filename}}',
      editAria: 'Modifier',
      editTitle: 'Modifier ce fichier',
      save: 'Enregistrer',
      saving: 'Enregistrement…',
      discard: 'Abandonner',
      doneEditing: 'Terminé',
      unsaved: 'Non enregistré',
      saved: 'Enregistré',
      changedOnDisk: 'Modifié sur le disque — recharger',
      changedOnDiskTitle:
        'Un autre programme a écrit ce fichier. Rechargez pour reprendre sa version.',
    },
    markdownToolbar: {
      label: 'Mise en forme',
      paragraph: 'Paragraphe',
      heading1: 'Titre 1',
      heading2: 'Titre 2',
      heading3: 'Titre 3',
      bold: 'Gras',
      italic: 'Italique',
      strikethrough: 'Barré',
      bulletList: 'Liste à puces',
      numberedList: 'Liste numérotée',
      checklist: 'Liste de contrôle',
      quote: 'Citation',
      link: 'Lien',
      code: 'Code',
    },
    shell: {
      closeInspector: 'Fermer l’inspecteur',
      maximizePanel: 'Agrandir le panneau',
      restorePanel: 'Restaurer le panneau',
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
    filesView: {
      desktopOnly: 'L’explorateur de fichiers est disponible dans l’application de bureau.',
      empty: 'Ce dossier est vide.',
      loading: 'Chargement…',
      selectFile: 'Sélectionnez un fichier pour l’afficher ici.',
      closeFiles: 'Fermer les fichiers',
      location: 'Dossier',
      search: 'Rechercher dans les résultats enregistrés…',
      searchIn: 'Rechercher dans les résultats enregistrés de {{name}}…',
      searching: 'Recherche des résultats…',
      noMatch: 'Aucun résultat enregistré ne correspond.',
      noLongerAvailable: 'Ce fichier n’est plus disponible.',
      showMore: 'Afficher plus de résultats',
      versions: 'Versions',
      version: 'Version {{version}}',
      copyUnavailable: 'copie indisponible',
      compare: 'Comparer avec l’actuel',
      identical: 'Identique au fichier actuel',
      different: 'Différent du fichier actuel',
      runRecipe: 'Recette d’exécution',
      originalConversation: 'Conversation d’origine',
      sessionFolder: 'dossier de cette session',
      menu: {
        revealMac: 'Afficher dans le Finder',
        revealWindows: 'Afficher dans l’Explorateur de fichiers',
        revealOther: 'Afficher dans le gestionnaire de fichiers',
        revealFailed: 'Impossible d’afficher le fichier : {{error}}',
        copyPath: 'Copier le chemin',
        pathCopied: 'Chemin copié',
        noPath: 'Impossible de déterminer le chemin du fichier.',
        copyRelativePath: 'Copier le chemin relatif',
        relativePathCopied: 'Chemin relatif copié',
        openDefault: 'Ouvrir dans l’application par défaut',
        clipboardFailed: 'Impossible de copier dans le presse-papiers.',
      },
    },
  },
};
