// The reference catalogue: every other language translates exactly these keys.
import type { Catalogue } from '../catalogue';

export const en: Catalogue = {
  common: {
    actions: {
      save: 'Save',
      cancel: 'Cancel',
      remove: 'Remove',
    },
  },
  nav: {
    projects: {
      title: 'Projects',
    },
    history: {
      title: 'History',
    },
  },
  settings: {
    toast: {
      configRebuilt:
        "The agent runtime's settings file could not be read, so it was moved to {{path}} and rebuilt. Providers and MCP servers may need adding again.",
    },
    appearance: {
      theme: 'Theme',
      light: 'Light',
      dark: 'Dark',
      system: 'System',
    },
    page: {
      title: 'Settings',
    },
  },
  runs: {
    title: 'Runs',
  },
  session: {
    statusLine: {
      interrupted: 'Interrupted',
      done: 'Done',
      unfinished: 'Interrupted — this turn did not finish. Send a new message to continue.',
      contextCleared: 'Chat context cleared. Files stay in the same folder.',
      sendFailed: 'Send failed: {{message}}',
      loadFailed: 'Failed to load messages: {{message}}',
    },
    group: {
      defaultName: 'Screen {{n}}',
      defaultProject: 'Default',
      newScreen: 'New screen',
      close: 'Close screen',
      tabs: 'Screens',
      emptyTitle: 'This screen is empty',
      emptyHint:
        'Start a new conversation here, or drag a conversation or a pane onto this screen.',
    },
    splitInto: {
      right: 'Split right',
      down: 'Split down',
    },
    live: {
      title: 'Workspace',
      pane: {
        newConversation: 'New conversation',
        conversation: 'Conversation',
        terminal: 'Terminal',
        files: 'Files',
        close: 'Close pane',
        zoom: 'Fill the screen',
        unzoom: 'Restore the layout',
        draftHint: 'Drag the title bar to move this pane to another edge or screen.',
      },
    },
    modelNotice: {
      replaced: 'Default model {{old}} is no longer available — switched to {{model}}',
    },
    compaction: {
      whileRunning: 'Wait for the current turn to finish before compressing.',
      failed: 'Could not compress the context.',
      done: 'Context compressed. The next reply uses the compacted conversation.',
    },
    attachments: {
      imagesUnsent: "Couldn't read {{names}} — the message was sent without the image.",
    },
  },
  inspector: {
    viewer: {
      invalid: 'Invalid viewer link.',
      close: 'Close viewer',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'Notebooks',
    },
    files: {
      title: 'Files',
    },
    skills: {
      title: 'Skills',
    },
    notFound: {
      title: '404 — Not found',
      hint: 'This page does not exist.',
      backLink: 'Back to workspace',
    },
    agents: {
      title: 'Agents',
    },
  },
};
