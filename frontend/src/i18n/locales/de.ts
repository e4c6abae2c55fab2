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
    sidebar: {
      label: 'Seitenleiste',
      sections: 'Bereiche der Seitenleiste',
      tabs: {
        work: 'Arbeit',
        spaces: 'Bereiche',
        settings: 'Einstellungen',
      },
      collapse: 'Seitenleiste einklappen',
      collapseWithShortcut: 'Seitenleiste einklappen ({{shortcut}})',
      expand: 'Seitenleiste ausklappen',
      expandWithShortcut: 'Seitenleiste ausklappen ({{shortcut}})',
    },
    work: {
      newConversation: 'Neues Gespräch',
      search: 'Suchen',
      agents: 'Agenten',
      skills: 'Fähigkeiten',
    },
    projectList: {
      all: 'Alle Projekte',
      allCount: 'Alle Projekte +{{count}}',
      add: 'Projekt hinzufügen',
      fromScratch: 'Neu beginnen',
      existingFolder: 'Vorhandenen Ordner verwenden',
      newProject: 'Neues Projekt',
      imported: 'importiert',
      pinned: 'Angeheftet',
      renameHint: 'Doppelklick zum Umbenennen',
      newSessionIn: 'Neue Sitzung in {{name}}',
      actions: 'Projektaktionen',
      newSession: 'Neue Sitzung',
      rename: 'Umbenennen',
      openFolder: 'Ordner öffnen',
      pin: 'Anheften',
      unpin: 'Lösen',
      removeAction: 'Entfernen',
      noSessions: 'Noch keine Sitzungen.',
      search: 'Projekte durchsuchen',
      noMatch: 'Keine passenden Projekte.',
      columns: {
        name: 'Name',
        sources: 'Quellen',
        updated: 'Geändert',
      },
      openPath: '{{path}} öffnen',
      more: 'Mehr',
      nameDialog: {
        title: 'Projekt benennen',
        subtitle: 'Kurz und gut wiedererkennbar',
        placeholder: 'Projektname',
        default: 'Neues Projekt',
      },
      importDialog: {
        title: 'Vorhandenen Ordner importieren',
        text: 'Wählen Sie, wie Tamsu „{{name}}“ verwenden soll.',
        inPlace: 'Am Ort verwenden',
        inPlaceHint:
          'Arbeitet direkt mit den Originaldateien, ohne Kopie. macOS fragt eventuell nach der Erlaubnis für den gewählten Ordner.',
        copy: 'In den Arbeitsbereich kopieren',
        copyHint:
          'Legt eine verwaltete Kopie an und lässt das Original unberührt, braucht aber zusätzlichen Speicherplatz.',
      },
      remove: {
        title: '{{name}} entfernen?',
        body: 'Das Projekt wird aus der Seitenleiste entfernt. Dateien auf dem Datenträger werden nicht gelöscht.',
        bodyCopy:
          'Die verwaltete Kopie wird aus dem Arbeitsbereich gelöscht. Der ursprüngliche Quellordner bleibt erhalten, aber bestehende Sitzungen haben ihre Arbeitsbereichsdateien nicht mehr.',
        confirm: 'Entfernen',
      },
    },
    sessions: {
      title: 'Sitzungen',
      all: 'Alle Sitzungen',
      allCount: 'Alle Sitzungen +{{count}}',
      none: 'Noch keine Gespräche.',
      working: 'In Arbeit',
      chat: 'Chat',
      work: 'Arbeit',
      renameHint: 'Doppelklick zum Umbenennen',
      deleteNamed: '{{title}} löschen',
      actions: 'Sitzungsaktionen',
      rename: 'Umbenennen',
      addToProject: 'Zu Projekt hinzufügen',
      noProjects: 'Noch keine Projekte',
      archive: 'Archivieren',
      delete: 'Löschen',
      newSession: 'Neue Sitzung',
      deleteDialog: {
        title: 'Sitzung löschen?',
        body: '{{title}} und die Nachrichten werden gelöscht. Das lässt sich nicht rückgängig machen.',
      },
    },
    inbox: {
      title: 'Posteingang',
      markAllRead: 'Alle als gelesen markieren',
      waiting: 'Wartet auf Sie',
      finished: 'Fertig',
    },
    connection: {
      connecting: 'Verbindung zur Agent-Laufzeit wird hergestellt…',
      loading: 'Gespräche werden geladen…',
      unavailable: 'Keine Verbindung. Gespräche können nicht aktualisiert werden.',
      loadFailed: 'Gespräche konnten nicht geladen werden.',
      retry: 'Erneut versuchen',
    },
    titles: {
      newConversation: 'Neues Gespräch',
      untitled: 'Ohne Titel',
      subtask: 'Teilaufgabe',
    },
    age: {
      now: 'jetzt',
    },
    timeGroups: {
      today: 'Heute',
      yesterday: 'Gestern',
      week: 'Letzte 7 Tage',
      month: 'Letzte 30 Tage',
      older: 'Älter',
    },
    spaces: {
      groups: {
        knowledge: 'Wissen',
        connections: 'Verbindungen',
        tools: 'Werkzeuge',
        workspace: 'Arbeitsbereich',
      },
      entries: {
        memory: 'Gedächtnis',
        connectors: 'Konnektoren',
        browser: 'Browser',
        computer: 'Computersteuerung',
        compute: 'Rechenleistung',
        files: 'Dateien',
        notebooks: 'Notebooks',
        runs: 'Läufe',
      },
    },
    settingsSections: {
      general: 'Allgemein',
      appearance: 'Darstellung',
      models: 'Modelle',
      runtime: 'Laufzeit',
      remote: 'Fernzugriff',
      privacy: 'Datenschutz',
    },
    historyScreen: {
      title: 'Alle Sitzungen',
      exportButton: 'Exportieren',
      exporting: '{{count}} exportiert…',
      search: 'Gespräche durchsuchen',
      showArchived: 'Archivierte zeigen',
      noMatch: 'Keine passenden Gespräche.',
      loadMore: 'Mehr laden',
      loading: 'Wird geladen…',
      archivedBadge: 'archiviert',
      actionsFor: 'Aktionen für {{title}}',
      restore: 'Wiederherstellen',
      export: {
        title: 'Gespräche exportieren?',
        body: 'Jedes Gespräch wird als Markdown-Datei in einen Ordner Ihrer Wahl geschrieben, die neuesten zuerst, mit einem Verzeichnis. Nichts wird gelöscht oder geändert.',
        bodySearch:
          'Gespräche, die zu „{{query}}“ passen, werden als Markdown-Dateien in einen Ordner Ihrer Wahl geschrieben, mit einem Verzeichnis. Nichts wird gelöscht oder geändert.',
        choose: 'Ordner wählen',
        done_one: '{{count}} Gespräch exportiert.',
        done_other: '{{count}} Gespräche exportiert.',
        doneFailed_one: '{{count}} Gespräch exportiert; {{failed}} konnten nicht gelesen werden.',
        doneFailed_other:
          '{{count}} Gespräche exportiert; {{failed}} konnten nicht gelesen werden.',
      },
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
    },
    modelNotice: {
      replaced: 'Das Standardmodell {{old}} ist nicht mehr verfügbar – gewechselt zu {{model}}',
    },
    compaction: {
      whileRunning: 'Warten Sie, bis der aktuelle Durchgang beendet ist, bevor Sie komprimieren.',
      failed: 'Der Kontext konnte nicht komprimiert werden.',
      done: 'Kontext komprimiert. Die nächste Antwort verwendet die komprimierte Unterhaltung.',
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
    signIn: {
      title: 'Bei Tamsu anmelden',
      text: 'Die KI Ihres Labors läuft über Ihr Tamsu-Konto. Melden Sie sich auf diesem Computer einmal an, um zu beginnen.',
      button: 'Mit Tamsu anmelden',
      checkCode:
        'Prüfen Sie, ob dieser Code mit dem in Ihrem Browser übereinstimmt, und bestätigen Sie dort:',
      codeLabel: 'Anmeldecode',
      waiting: 'Warten auf Bestätigung…',
      openAgain: 'Browser erneut öffnen',
      unreachable: 'Tamsu ist nicht erreichbar: {{message}}',
      badAnswer: 'Tamsu hat eine unvollständige Antwort gesendet',
      expired: 'Der Code ist abgelaufen. Beginnen Sie erneut.',
      refused: 'Die Anmeldung wurde abgelehnt.',
    },
    token: {
      title: 'Fernzugriff',
      text: 'Geben Sie das Zugriffstoken aus der Desktop-App ein → Einstellungen → Fernzugriff.',
      field: 'Zugriffstoken',
      connect: 'Verbinden',
      failed: 'Änderung des Fernzugriffs fehlgeschlagen',
    },
    palette: {
      title: 'Befehlspalette',
      placeholder: 'Befehl eingeben…',
      empty: 'Keine Ergebnisse.',
      actions: {
        new: 'Neue Sitzung',
        analyze: 'Meine Daten analysieren (neuer Ablauf)',
        review: 'Bericht prüfen (Nachvollziehbarkeit)',
        notebooks: 'Notebooks öffnen',
        skills: 'Fähigkeiten verwalten',
        settings: 'Einstellungen öffnen',
        theme: 'Design wechseln (hell / dunkel)',
        tour: 'Rundgang erneut abspielen',
      },
    },
    jump: {
      title: 'Springen zu',
      empty: 'Keine Treffer',
      newSession: 'Neue Sitzung in {{project}}',
      newTerminal: 'Neues Terminal in {{project}}',
      newScreen: 'Neuer Bildschirm in {{project}}',
      sessionFallback: 'Sitzungen',
      sections: {
        actions: 'Aktionen',
        projects: 'Projekte',
        screens: 'Bildschirme',
        panes: 'Offene Bereiche',
        sessions: 'Sitzungen',
      },
    },
    home: {
      greeting: 'Bereit, wenn Sie es sind.',
      greetingNamed: 'Bereit, wenn Sie es sind, {{name}}.',
      startWith: 'Beginnen mit…',
      exampleFailed: 'Das Beispiel konnte nicht eingerichtet werden: {{message}}',
    },
    starters: {
      demo: {
        title: 'Eine Demo-Analyse von Anfang bis Ende',
        description:
          'Datensatz simulieren, Modell anpassen, Abbildung und nachvollziehbaren Bericht erstellen.',
      },
      analyze: {
        title: 'Meine Daten analysieren',
        description:
          'Zeigen Sie dem Agenten eine hinzugefügte Datei; Sie erhalten Abbildungen und einen Bericht.',
      },
      audit: {
        title: 'Bericht auf Nachvollziehbarkeit prüfen',
        description:
          'Zitate, Zahlen ohne Quelle und Übereinstimmung von Abbildung und Code prüfen.',
      },
      'example-airway': {
        title: 'Beispiel: RNA-seq und Dexamethason',
        description:
          'Echte Atemwegs-Zellzahlen: differenzielle Expression, Signalweg-Anreicherung, Abbildungen und Bericht.',
      },
      'example-climate': {
        title: 'Beispiel: Klimatrends',
        description: 'Echte NASA-GISTEMP-Daten — Trend, Dekadenvergleich, Abbildung und Bericht.',
      },
    },
    tour: {
      stepOf: 'Schritt {{current}} von {{total}}',
      later: 'Später',
      start: "Los geht's",
      skip: 'Überspringen',
      back: 'Zurück',
      next: 'Weiter',
      done: 'Fertig',
      runExample: 'Beispiel ausführen',
      welcome: {
        title: 'Willkommen bei Tamsu',
        body: 'Tamsu ist Ihr Forschungsassistent: Er analysiert Ihre Daten, erstellt Abbildungen und Berichte und zeigt, woher jedes Ergebnis stammt. Hier das Wichtigste in einer Minute.',
      },
      steps: {
        composer: {
          title: 'Fragen Sie alles',
          body: 'Beschreiben Sie Ihre Frage oder Aufgabe in einfachen Worten. Enter sendet, Esc unterbricht.',
        },
        attach: {
          title: 'Daten hinzufügen',
          body: 'Ziehen Sie eine Datei ins Fenster oder klicken Sie hier. Tamsu arbeitet damit im Ordner der Sitzung.',
        },
        mode: {
          title: 'Erst planen',
          body: 'Im Planmodus untersucht Tamsu die Anfrage und schlägt einen Plan vor, ohne Dateien zu ändern. Wechseln Sie zu Bauen, wenn der Plan passt.',
        },
        approval: {
          title: 'Sie behalten die Kontrolle',
          body: 'Mit „Für mich freigeben“ fragt Tamsu vor dem Löschen, Installieren oder Fernverbinden um Ihre Zustimmung.',
        },
        sidebar: {
          title: 'Ihre Arbeit finden',
          body: 'Jedes Gespräch ist eine Sitzung. Fassen Sie Sitzungen in einem Projekt zusammen, das an einen Ordner auf Ihrem Computer gebunden ist.',
        },
        starters: {
          title: 'Jetzt ausprobieren',
          body: 'Führen Sie das Beispiel „RNA-seq und Dexamethason“ aus und sehen Sie, wie Tamsu echte Zählungen analysiert und Abbildungen und einen nachvollziehbaren Bericht erstellt.',
          bodyHidden:
            'Geben Sie Ihre erste Anfrage in das Feld unten ein. Vergrößern Sie das Fenster, um die fertigen Beispiele darunter zu sehen.',
        },
      },
    },
  },
};
