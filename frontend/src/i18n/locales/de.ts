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
    toast: {
      configRebuilt:
        'Die Einstellungsdatei der Agent-Laufzeit konnte nicht gelesen werden. Sie wurde nach {{path}} verschoben und neu angelegt. Anbieter und MCP-Server müssen eventuell erneut hinzugefügt werden.',
    },
    appearance: {
      theme: 'Farbschema',
      light: 'Hell',
      dark: 'Dunkel',
      system: 'System',
    },
    page: {
      title: 'Einstellungen',
    },
  },
  runs: {
    title: 'Läufe',
  },
  session: {
    statusLine: {
      interrupted: 'Unterbrochen',
      done: 'Fertig',
    },
    group: {
      defaultName: 'Bildschirm {{n}}',
      defaultProject: 'Standard',
      newScreen: 'Neuer Bildschirm',
      close: 'Bildschirm schließen',
      tabs: 'Bildschirme',
      emptyTitle: 'Dieser Bildschirm ist leer',
      emptyHint:
        'Beginnen Sie hier eine neue Unterhaltung oder ziehen Sie eine Unterhaltung oder ein Fenster auf diesen Bildschirm.',
    },
    splitInto: {
      right: 'Rechts teilen',
      down: 'Unten teilen',
    },
    live: {
      title: 'Arbeitsbereich',
      pane: {
        newConversation: 'Neue Unterhaltung',
        conversation: 'Unterhaltung',
        terminal: 'Terminal',
        files: 'Dateien',
        close: 'Fenster schließen',
        zoom: 'Bildschirm füllen',
        unzoom: 'Anordnung wiederherstellen',
        draftHint:
          'Ziehen Sie die Titelleiste, um dieses Fenster an einen anderen Rand oder Bildschirm zu verschieben.',
      },
    },
    terminal: {
      needsDesktop: 'Ein Terminal braucht die Desktop-App.',
      exited: '[Prozess beendet]',
      rename: 'Name des Terminals',
      renameHint: 'Doppelklicken zum Umbenennen',
      menu: {
        label: 'Terminal-Menü',
        copy: 'Kopieren',
        paste: 'Einfügen',
        selectAll: 'Alles auswählen',
        clear: 'Leeren',
        reveal: 'Arbeitsordner anzeigen',
        resume: 'Letzte {{agent}}-Sitzung fortsetzen',
        find: 'Suchen…',
        rename: 'Terminal umbenennen…',
        splitRight: 'Rechts teilen',
        splitDown: 'Unten teilen',
        terminal: 'Terminal',
        session: 'Sitzung',
        close: 'Diesen Bereich schließen',
      },
      find: {
        field: 'Suchen',
        noResults: 'keine Treffer',
        matchCase: 'Groß-/Kleinschreibung beachten',
        regex: 'Regulärer Ausdruck',
        previous: 'Vorheriger Treffer',
        next: 'Nächster Treffer',
        close: 'Suche schließen',
      },
      close: {
        title: 'Dieses Terminal schließen?',
        body: 'Die Shell und alles, was darin noch läuft, wird beendet. Der Verlauf wird nicht aufbewahrt.',
        confirm: 'Terminal schließen',
        cancel: 'Abbrechen',
      },
      link: {
        openLink: 'Link öffnen',
        copyLink: 'Link kopieren',
        openFile: 'Datei öffnen',
        openWithSystem: 'Mit Standard-App öffnen',
        copyPath: 'Pfad kopieren',
        copied: 'Kopiert',
      },
    },
    notebook: {
      back: 'Zurück zu den Notebooks',
      saved: 'Gespeichert',
      unsaved: 'Nicht gespeichert',
      openJupyter: 'In JupyterLab öffnen',
      reload: 'Neu laden (Änderungen des Agenten übernehmen)',
      close: 'Inspektor schließen',
      loading: 'Notebook wird geöffnet…',
      countHint: 'Ausführungszähler — [*] während der Ausführung, [n] danach',
      stop: 'Stopp',
      stopHint: 'Stopp — startet den Kernel dieses Notebooks neu (Variablen werden zurückgesetzt)',
      run: 'Ausführen',
      ask: 'Den Agenten zu dieser Zelle fragen',
      insertAbove: 'Zelle darüber einfügen',
      insertBelow: 'Zelle darunter einfügen',
      delete: 'Diese Zelle löschen',
      cellLabel: 'Zelle {{n}}',
      figure: 'Abbildung von Zelle {{index}}',
      add: 'Zelle hinzufügen',
      interpreterSuffix: ' — ändern unter Einstellungen → Lokaler Python-Kernel',
      noPython: 'kein Python',
      noPythonFound: 'kein Python gefunden',
      askHead: 'Zu Zelle [{{n}}] von `{{file}}`:',
      askPrinted: 'Sie hat ausgegeben:',
      askAdded: 'Zelle in den Eingabebereich übernommen',
      saveFailed: 'Speichern fehlgeschlagen: {{error}}',
      readFailed: 'Das Notebook konnte nicht gelesen werden',
      interrupted:
        'Unterbrochen — der Kernel wurde neu gestartet; die Variablen wurden zurückgesetzt.',
      needsDesktop: 'Der lokale Kernel braucht die Desktop-App.',
      kernelError: 'Kernel-Fehler: {{error}}',
      jupyterOpening: 'JupyterLab wird im Browser geöffnet…',
      jupyterSetup: 'Richten Sie zuerst Jupyter ein — Einstellungen → MCP-Server → Jupyter.',
      jupyterFailed: 'JupyterLab konnte nicht geöffnet werden: {{error}}',
    },
    acp: {
      status: {
        ready: 'Verbunden',
        connecting: 'Verbindung wird aufgebaut…',
        offline: 'Offline',
        error: 'Fehler',
      },
      empty: 'Senden Sie eine Nachricht, um zu beginnen.',
      placeholder: 'Nachricht an den Agenten',
      send: 'Senden',
      permission: {
        title: 'Berechtigungsanfrage',
        asks: 'Der Agent möchte: {{action}}',
        once: 'Einmal erlauben',
        always: 'Immer erlauben',
        reject: 'Ablehnen',
        answered: 'Beantwortet',
      },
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
