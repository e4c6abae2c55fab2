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
  },
  inspector: {
    viewer: {
      invalid: 'Ungültiger Viewer-Link.',
      close: 'Viewer schließen',
    },
    filePreview: {
      artifactKind: {
        figure: 'Abbildung',
        script: 'Skript',
        notebook: 'Notebook',
        report: 'Bericht',
        table: 'Tabelle',
        data: 'Daten',
        model: 'Modell',
      },
      waitingWorkspace:
        'Warte auf den Arbeitsbereich, um {{filename}} zu laden … (wählen Sie die Sitzung, zu der diese Datei gehört, um sie anzuzeigen)',
      mobileNoPreview:
        'Dieser Dateityp kann hier nicht angezeigt werden — laden Sie ihn herunter, um ihn anzusehen.',
      desktopOnly: 'Die Vorschau ist in der Desktop-App verfügbar.',
      binaryNoPreview: 'Diese Datei ist binär und hat keine Vorschau — öffnen Sie sie extern.',
      loading: '{{filename}} wird geladen …',
      sourceDesktopOnly: 'Der Quelltext ist in der Desktop-App verfügbar.',
      htmlPreviewTitle: 'HTML-Vorschau',
      pdfPreviewTitle: 'PDF-Vorschau',
      tabs: {
        preview: 'Vorschau',
        code: 'Code',
      },
      download: 'Herunterladen',
      openInTamsu: 'In einem Tamsu-Fenster öffnen',
      openInTamsuTitle: 'Diese Vorschau in einem eigenen Tamsu-Fenster öffnen',
      tooLarge: '{{filename}} ist zu groß für eine Vorschau',
      tooLargeBody:
        'Vorschauen sind begrenzt, damit eine große Datei die App nicht einfriert. Untersuchen Sie sie, ohne sie zu laden — die Großdatei-Sonde liest Schema, Form, eine Stichprobe und wichtige Kennzahlen im Datenstrom, ohne die ganze Datei zu laden — oder öffnen Sie sie in Ihrer System-App.',
      inspectWithoutLoading: 'Ohne Laden untersuchen',
      openExternally: 'Extern öffnen',
      noViewer:
        'Für {{filename}} gibt es hier noch keine Vorschau — öffnen Sie die Datei in Ihrer System-App.',
      pointer: {
        format: 'Format',
        size: 'Größe',
        gzipped: '(gzip-komprimiert)',
        approxRows: 'Zeilen (ca.)',
        rows: 'Zeilen',
        approxReads: 'Reads (ca.)',
        approxSequences: 'Sequenzen (ca.)',
        approxVariants: 'Varianten (ca.)',
        columns: 'Spalten',
        readLength: 'Read-Länge',
        readLengthValue: '{{min}}–{{max}} (Mittel {{mean}})',
        samples: 'Proben',
        schema: 'Schema',
        datasets: 'Datensätze',
        sampleIds: 'Proben-IDs',
      },
      editorAria: '{{filename}} bearbeiten',
      editAria: 'Bearbeiten',
      editTitle: 'Diese Datei bearbeiten',
      save: 'Speichern',
      saving: 'Wird gespeichert …',
      discard: 'Verwerfen',
      doneEditing: 'Fertig',
      unsaved: 'Nicht gespeichert',
      saved: 'Gespeichert',
      changedOnDisk: 'Auf der Festplatte geändert — neu laden',
      changedOnDiskTitle:
        'Etwas anderes hat diese Datei geschrieben. Laden Sie neu, um diese Fassung zu übernehmen.',
    },
    markdownToolbar: {
      label: 'Formatierung',
      paragraph: 'Absatz',
      heading1: 'Überschrift 1',
      heading2: 'Überschrift 2',
      heading3: 'Überschrift 3',
      bold: 'Fett',
      italic: 'Kursiv',
      strikethrough: 'Durchgestrichen',
      bulletList: 'Aufzählung',
      numberedList: 'Nummerierte Liste',
      checklist: 'Checkliste',
      quote: 'Zitat',
      link: 'Link',
      code: 'Code',
    },
    shell: {
      closeInspector: 'Inspektor schließen',
      maximizePanel: 'Bereich maximieren',
      restorePanel: 'Bereich wiederherstellen',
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
    filesView: {
      desktopOnly: 'Der Datei-Explorer ist in der Desktop-App verfügbar.',
      empty: 'Dieser Ordner ist leer.',
      loading: 'Wird geladen …',
      selectFile: 'Wählen Sie eine Datei, um sie hier anzuzeigen.',
      closeFiles: 'Dateien schließen',
      location: 'Ordner',
      search: 'Gespeicherte Ergebnisse durchsuchen …',
      searchIn: 'Gespeicherte Ergebnisse in {{name}} durchsuchen …',
      searching: 'Ergebnisse werden gesucht …',
      noMatch: 'Kein gespeichertes Ergebnis passt.',
      noLongerAvailable: 'Diese Datei ist nicht mehr vorhanden.',
      showMore: 'Weitere Ergebnisse anzeigen',
      versions: 'Versionen',
      version: 'Version {{version}}',
      copyUnavailable: 'keine Kopie vorhanden',
      compare: 'Mit aktueller Datei vergleichen',
      identical: 'Identisch mit der aktuellen Datei',
      different: 'Abweichend von der aktuellen Datei',
      runRecipe: 'Ausführungsrezept',
      originalConversation: 'Ursprüngliche Unterhaltung',
      sessionFolder: 'Ordner dieser Sitzung',
      menu: {
        revealMac: 'Im Finder zeigen',
        revealWindows: 'Im Datei-Explorer anzeigen',
        revealOther: 'Im Dateimanager anzeigen',
        revealFailed: 'Die Datei konnte nicht angezeigt werden: {{error}}',
        copyPath: 'Pfad kopieren',
        pathCopied: 'Pfad kopiert',
        noPath: 'Der Dateipfad konnte nicht ermittelt werden.',
        copyRelativePath: 'Relativen Pfad kopieren',
        relativePathCopied: 'Relativer Pfad kopiert',
        openDefault: 'In Standard-App öffnen',
        clipboardFailed: 'Kopieren in die Zwischenablage fehlgeschlagen.',
      },
    },
  },
};
