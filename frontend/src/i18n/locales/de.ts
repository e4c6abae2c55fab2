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
  },
};
