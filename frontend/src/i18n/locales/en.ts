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
    terminal: {
      needsDesktop: 'A terminal needs the desktop app.',
      exited: '[process exited]',
      rename: 'Terminal name',
      renameHint: 'Double-click to rename',
      menu: {
        label: 'Terminal menu',
        copy: 'Copy',
        paste: 'Paste',
        selectAll: 'Select All',
        clear: 'Clear',
        reveal: 'Reveal working folder',
        resume: 'Resume last {{agent}} session',
        find: 'Find…',
        rename: 'Rename terminal…',
        splitRight: 'Split right',
        splitDown: 'Split down',
        terminal: 'Terminal',
        session: 'Session',
        close: 'Close this pane',
      },
      find: {
        field: 'Find',
        noResults: 'no results',
        matchCase: 'Match case',
        regex: 'Regular expression',
        previous: 'Previous match',
        next: 'Next match',
        close: 'Close find',
      },
      close: {
        title: 'Close this terminal?',
        body: 'The shell and anything still running in it will stop. Scrollback is not kept.',
        confirm: 'Close terminal',
        cancel: 'Cancel',
      },
      link: {
        openLink: 'Open link',
        copyLink: 'Copy link',
        openFile: 'Open file',
        openWithSystem: 'Open with default app',
        copyPath: 'Copy path',
        copied: 'Copied',
      },
    },
    notebook: {
      back: 'Back to notebooks',
      saved: 'Saved',
      unsaved: 'Unsaved',
      openJupyter: 'Open in JupyterLab',
      reload: "Reload (pick up the agent's changes)",
      close: 'Close inspector',
      loading: 'Opening the notebook…',
      countHint: 'Execution count — [*] while running, [n] once it has run',
      stop: 'Stop',
      stopHint: "Stop — restarts this notebook's kernel (variables reset)",
      run: 'Run',
      ask: 'Ask the agent about this cell',
      insertAbove: 'Insert a cell above',
      insertBelow: 'Insert a cell below',
      delete: 'Delete this cell',
      cellLabel: 'Cell {{n}}',
      figure: 'Cell {{index}} figure',
      add: 'Add cell',
      interpreterSuffix: ' — change it in Settings → Local Python kernel',
      noPython: 'no Python',
      noPythonFound: 'no Python found',
      askHead: 'About cell [{{n}}] of `{{file}}`:',
      askPrinted: 'It printed:',
      askAdded: 'Cell added to the composer',
      saveFailed: 'Could not save: {{error}}',
      readFailed: 'could not read the notebook',
      interrupted: 'Interrupted — the kernel was restarted; variables were reset.',
      needsDesktop: 'The local kernel needs the desktop app.',
      kernelError: 'kernel error: {{error}}',
      jupyterOpening: 'Opening JupyterLab in your browser…',
      jupyterSetup: 'Set up Jupyter first — Settings → MCP servers → Jupyter.',
      jupyterFailed: 'Could not open JupyterLab: {{error}}',
    },
    acp: {
      status: {
        ready: 'Connected',
        connecting: 'Connecting…',
        offline: 'Offline',
        error: 'Error',
      },
      empty: 'Send a message to start.',
      placeholder: 'Message the agent',
      send: 'Send',
      permission: {
        title: 'Permission request',
        asks: 'The agent asks to {{action}}',
        once: 'Allow once',
        always: 'Always allow',
        reject: 'Reject',
        answered: 'Answered',
      },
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
