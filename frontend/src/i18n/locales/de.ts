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
      unfinished:
        'Unterbrochen – dieser Durchgang wurde nicht beendet. Senden Sie eine neue Nachricht, um fortzufahren.',
      contextCleared: 'Gesprächskontext geleert. Die Dateien bleiben im selben Ordner.',
      sendFailed: 'Senden fehlgeschlagen: {{message}}',
      loadFailed: 'Nachrichten konnten nicht geladen werden: {{message}}',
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
      placeholder: {
        readOnly: 'Nur Lesezugriff — nur ansehen',
        waiting: 'Warte auf die Antwort…',
        starting: 'Laufzeit wird gestartet…',
        disconnected: 'Zum Chatten verbinden',
      },
      runtime: {
        title: 'OpenCode-Laufzeit',
        bodyPrefix: 'Die Agent-Laufzeit läuft nicht. Starte sie über die Werkzeugleiste oder führe',
        bodySuffix: 'selbst aus und verbinde dich mit:',
      },
      starting: {
        title: 'Lokale Laufzeit wird gestartet…',
        body: 'Der erste Start kann etwas dauern, während der Agent-Server seine Werkzeuge vorbereitet.',
        bodyWeb:
          'Die Desktop-App startet ihren Agent-Server; diese Seite verbindet sich, sobald er bereit ist.',
      },
      connect: 'Verbinden',
      greeting: {
        title: 'Woran arbeiten wir?',
        hint: 'Stelle eine Frage oder beschreibe die geplante Analyse.',
      },
      status: {
        paused: 'Pausiert — der Agent braucht unten deine Antwort',
        startingSession: 'Sitzung wird in ihrem Ordner gestartet…',
        working: 'Arbeitet…',
      },
      subagentFallback: 'ein Subagent',
      latest: 'Neueste',
    },
    turn: {
      worked: 'Gearbeitet',
      workedFor: 'Dauerte {{duration}}',
    },
    message: {
      copy: 'Kopieren',
      edit: 'Bearbeiten',
      revert: 'Bis hierher zurücksetzen',
      copyFailed: 'Konnte nicht in die Zwischenablage kopieren.',
      editing: {
        cancel: 'Abbrechen',
        send: 'Senden',
      },
      confirm: {
        title: 'Alles danach verwerfen?',
        body: 'Damit wird die Unterhaltung auf diese Nachricht zurückgesetzt: Sie und alle folgenden Nachrichten werden verworfen, ebenso die Dateiänderungen dieser Runden. Das lässt sich nicht rückgängig machen.',
        edit: 'Bearbeiten & erneut senden',
        revert: 'Hierher zurücksetzen',
      },
      helpful: 'Hilfreich',
      notHelpful: 'Nicht hilfreich',
    },
    agentMessage: {
      previewTitle: 'Vorschau von {{path}}',
    },
    tool: {
      status: {
        pending: 'Ausstehend',
        running: 'Läuft',
        waiting: 'Wartet',
        success: 'Erfolgreich',
        warning: 'Warnung',
        failed: 'Fehlgeschlagen',
      },
      verb: {
        ran: 'Ausgeführt',
        created: 'Erstellt',
        edited: 'Bearbeitet',
        read: 'Gelesen',
        searched: 'Gesucht',
        listed: 'Aufgelistet',
        fetched: 'Abgerufen',
      },
      group: {
        phrase: {
          ran_one: 'einen Befehl ausgeführt',
          ran_other: '{{count}} Befehle ausgeführt',
          created_one: 'eine Datei erstellt',
          created_other: '{{count}} Dateien erstellt',
          edited_one: 'eine Datei bearbeitet',
          edited_other: '{{count}} Dateien bearbeitet',
          read_one: 'eine Datei gelesen',
          read_other: '{{count}} Dateien gelesen',
          searched_one: 'eine Suche ausgeführt',
          searched_other: '{{count}} Suchen ausgeführt',
          listed_one: 'Dateien aufgelistet',
          listed_other: 'Dateien aufgelistet',
          fetched_one: 'eine Seite abgerufen',
          fetched_other: '{{count}} Seiten abgerufen',
          default_one: 'einen Schritt ausgeführt',
          default_other: '{{count}} Schritte ausgeführt',
        },
        failedCount_one: '{{count}} fehlgeschlagen',
        failedCount_other: '{{count}} fehlgeschlagen',
      },
    },
    subagents: {
      openRow: 'Diesen Subagenten im Seitenbereich öffnen',
    },
    reviewer: {
      heading: 'Prüfer',
      findingCount_one: '· {{count}} Befund',
      findingCount_other: '· {{count}} Befunde',
      dismissedCount_one: '· {{count}} verworfen',
      dismissedCount_other: '· {{count}} verworfen',
      badge: {
        ok: 'OK',
        warn: 'Warnung',
        error: 'Fehler',
      },
      checkTag: {
        citation: 'Zitat',
        number: 'Zahl',
        figure: 'Abbildung ↔ Code',
        domain: 'Fachgebiet',
        integrity: 'Integrität',
      },
      dismissAria: 'Befund verwerfen: {{title}}',
      dismissTitle: 'Diesen Befund verwerfen',
      allDismissed: 'Alle Befunde verworfen.',
      recheck_one: '{{count}} offenen Befund erneut prüfen',
      recheck_other: '{{count}} offene Befunde erneut prüfen',
      recheckTitle: 'Den Prüfer bitten, diese Befunde noch einmal anzusehen',
      recheckBusy: 'Eine Prüfung läuft bereits; versuche es nach ihrem Ende erneut',
    },
    artifact: {
      kind: {
        figure: 'Abbildung',
        script: 'Skript',
        report: 'Bericht',
        table: 'Tabelle',
        notebook: 'Notebook',
        model: 'Modell',
        data: 'Daten',
      },
      via: '· über {{tool}}',
      open: 'Öffnen',
    },
    compaction: {
      label: 'Kontext verdichtet',
      autoBody:
        'Die Unterhaltung näherte sich dem Kontextfenster des Modells, daher wurden frühere Runden automatisch zusammengefasst.',
      manualBody:
        'Frühere Runden wurden auf deinen Wunsch zusammengefasst, um Platz im Kontextfenster des Modells zu schaffen.',
      overflowBody:
        'Der Kontext war vor der Verdichtung übergelaufen; die letzte Antwort ist daher möglicherweise unvollständig.',
      at: 'Wann: {{time}}',
      originalKept: 'Die vollständige ursprüngliche Unterhaltung ist weiterhin lokal gespeichert.',
      whileRunning: 'Warten Sie, bis der aktuelle Durchgang beendet ist, bevor Sie komprimieren.',
      failed: 'Der Kontext konnte nicht komprimiert werden.',
      done: 'Kontext komprimiert. Die nächste Antwort verwendet die komprimierte Unterhaltung.',
    },
    historyRepair: {
      reason: {
        unknown:
          'Eine gespeicherte Nachricht des Aufrufs von {{tool}} ist beschädigt, daher kann der Agent diese Unterhaltung nicht fortsetzen.',
      },
      someTool: 'Werkzeug',
      offer_one:
        'Ein Zurücksetzen auf kurz davor verwirft {{count}} Nachricht und behebt das Problem.',
      offer_other:
        'Ein Zurücksetzen auf kurz davor verwirft {{count}} Nachrichten und behebt das Problem.',
      action: 'Unterhaltung reparieren',
      noTarget:
        'Es wurde keine frühere Nachricht zum Zurücksetzen gefunden; beginne eine neue Unterhaltung, um fortzufahren.',
      confirm: {
        title: 'Auf den Stand vor der beschädigten Nachricht zurücksetzen?',
        body: 'Die beschädigte Nachricht und alles danach werden verworfen. Das lässt sich nicht rückgängig machen.',
        action: 'Zurücksetzen',
      },
    },
    stall: {
      keepWaiting: 'Weiter warten',
      stopTurn: 'Runde stoppen',
    },
    historyRetry: 'Erneut versuchen',
    literatureEvidence: {
      warning:
        'Prüfe dieses Zitat: {{ids}} wurde in den Literaturergebnissen dieser Runde nicht gefunden.',
      showAnswer: 'Ungeprüfte Antwort anzeigen',
    },
    interaction: {
      askedBy: 'Gefragt von {{origin}}',
      question: {
        heading: 'Der Agent braucht deine Eingabe',
        other: 'Etwas anderes…',
        customPlaceholder: 'Oder gib deine eigene Antwort ein…',
      },
      permission: {
        heading: 'Der Agent bittet um Erlaubnis:',
      },
      skip: 'Überspringen',
      submit: 'Absenden',
      reject: 'Ablehnen',
      alwaysAllow: 'Immer erlauben',
      allowOnce: 'Einmal erlauben',
    },
    composer: {
      placeholder: {
        default: 'Frag irgendetwas',
        shell: 'Einen Shell-Befehl im Arbeitsordner ausführen',
        arguments: 'Argumente (optional) — Enter zum Ausführen',
      },
      shellMode: {
        badge: 'Shell',
        title: 'Läuft direkt im Arbeitsordner der Sitzung',
      },
      source: {
        skill: 'Skill',
        mcp: 'MCP',
      },
      command: {
        chipTitle: 'Dieser Befehl wird beim Senden ausgeführt',
        removeAria: 'Befehl entfernen',
      },
      reference: {
        scanning: 'Arbeitsbereich wird gelesen…',
        chipTitle: 'Diese Unterhaltung wird für den Agenten zitiert',
        removeAria: 'Verweis entfernen',
      },
      attach: {
        addAria: 'Dateien hinzufügen',
        title: 'Lokale Dateien zum Arbeitsbereich hinzufügen',
      },
      error: {
        addFiles: 'Dateien konnten nicht hinzugefügt werden: {{message}}',
        paste: 'Eingefügter Inhalt konnte nicht gespeichert werden: {{message}}',
      },
      file: {
        removeAria: '{{name}} entfernen',
      },
      approval: {
        menuTitle: 'Wie sollen Aktionen des Agenten freigegeben werden?',
        approve: {
          label: 'Für mich freigeben',
          description: 'Fragt vor dem Löschen, Installieren oder Arbeiten auf entfernten Rechnern',
        },
        full: {
          label: 'Voller Zugriff',
          description: 'Führt jeden Befehl ohne Nachfrage aus',
        },
      },
      stop: {
        aria: 'Stopp',
        title: 'Diese Runde unterbrechen (Esc)',
      },
      send: {
        aria: 'Senden',
      },
      compact: {
        title: 'Kontext verdichten',
        confirmTitle: 'Kontext verdichten?',
        confirmBody:
          'Frühere Runden werden zusammengefasst, damit die Unterhaltung wieder ins Kontextfenster des Modells passt. Die vollständige Unterhaltung bleibt lokal gespeichert.',
        confirmAction: 'Verdichten',
      },
    },
    localCommand: {
      newDescription: 'Chat-Kontext in diesem Ordner leeren',
      clearDescription: 'Wie /new; die Dateien bleiben in diesem Ordner',
    },
    find: {
      placeholder: 'In der Unterhaltung suchen',
      matchCase: 'Groß-/Kleinschreibung beachten',
      regex: 'Regulärer Ausdruck',
      previous: 'Vorheriger Treffer',
      next: 'Nächster Treffer',
      close: 'Suche schließen',
      noResults: 'keine Treffer',
    },
    linkMenu: {
      openLink: 'Link öffnen',
      copyLink: 'Link kopieren',
      openFile: 'Datei öffnen',
      openWithDefault: 'Mit Standard-App öffnen',
      copyPath: 'Pfad kopieren',
      copied: 'Kopiert',
    },
    meta: {
      durationTitle: 'Wie lange diese Antwort gedauert hat',
      costTitle: 'Was diese Runde gekostet hat',
      context: '{{used}} / {{limit}} ({{percent}} %)',
      tokensOnly: '{{used}} Tokens',
      tokens: {
        input: 'Eingabe: {{n}}',
        cacheRead: 'Cache gelesen: {{n}}',
        cacheWrite: 'Cache geschrieben: {{n}}',
        output: 'Ausgabe: {{n}}',
        reasoning: 'Denken: {{n}}',
      },
      contextOf: 'Belegter Kontext: {{used}} von {{limit}}',
      contextUnknown: 'Belegter Kontext: {{used}} (Fenster unbekannt)',
    },
    modelNotice: {
      replaced: 'Das Standardmodell {{old}} ist nicht mehr verfügbar – gewechselt zu {{model}}',
    },
    turnNav: {
      label: 'Rundennavigation',
      jump: 'Zu Runde {{turn}} springen',
      turn: 'Runde {{turn}}',
    },
    selection: {
      quote: 'Zitieren',
      explain: 'Erklären',
      explainPrompt: 'Erkläre diesen Teil ausführlicher.',
    },
    attachments: {
      imagesUnsent:
        '{{names}} konnte nicht gelesen werden – die Nachricht wurde ohne das Bild gesendet.',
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
