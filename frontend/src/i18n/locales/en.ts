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
    sidebar: {
      label: 'Sidebar',
      sections: 'Sidebar sections',
      tabs: {
        work: 'Work',
        spaces: 'Spaces',
        settings: 'Settings',
      },
      collapse: 'Collapse sidebar',
      collapseWithShortcut: 'Collapse sidebar ({{shortcut}})',
      expand: 'Expand sidebar',
      expandWithShortcut: 'Expand sidebar ({{shortcut}})',
    },
    work: {
      newConversation: 'New conversation',
      search: 'Search',
      agents: 'Agents',
      skills: 'Skills',
    },
    projectList: {
      all: 'All projects',
      allCount: 'All projects +{{count}}',
      add: 'Add project',
      fromScratch: 'Start from scratch',
      existingFolder: 'Use an existing folder',
      newProject: 'New project',
      imported: 'imported',
      pinned: 'Pinned',
      renameHint: 'Double-click to rename',
      newSessionIn: 'New session in {{name}}',
      actions: 'Project actions',
      newSession: 'New session',
      rename: 'Rename',
      openFolder: 'Open folder',
      pin: 'Pin',
      unpin: 'Unpin',
      removeAction: 'Remove',
      noSessions: 'No sessions yet.',
      search: 'Search projects',
      noMatch: 'No projects match.',
      columns: {
        name: 'Name',
        sources: 'Sources',
        updated: 'Updated',
      },
      openPath: 'Open {{path}}',
      more: 'More',
      nameDialog: {
        title: 'Name project',
        subtitle: 'Keep it short and recognizable',
        placeholder: 'Project name',
        default: 'New project',
      },
      importDialog: {
        title: 'Import existing folder',
        text: 'Choose how Tamsu should use “{{name}}”.',
        inPlace: 'Use in place',
        inPlaceHint:
          'Works directly on the original files without a duplicate. macOS may ask you to allow access to the selected folder.',
        copy: 'Copy into workspace',
        copyHint:
          'Creates a managed duplicate and leaves the original untouched, but uses extra disk space.',
      },
      remove: {
        title: 'Remove {{name}}?',
        body: 'This removes the project from the sidebar. Files on disk will not be deleted.',
        bodyCopy:
          'This deletes the managed copy from the workspace. The original source folder is kept, but existing sessions will no longer have their workspace files.',
        confirm: 'Remove',
      },
    },
    sessions: {
      title: 'Sessions',
      all: 'All sessions',
      allCount: 'All sessions +{{count}}',
      none: 'No conversations yet.',
      working: 'Working',
      chat: 'Chat',
      work: 'Work',
      renameHint: 'Double-click to rename',
      deleteNamed: 'Delete {{title}}',
      actions: 'Session actions',
      rename: 'Rename',
      addToProject: 'Add to project',
      noProjects: 'No projects yet',
      archive: 'Archive',
      delete: 'Delete',
      newSession: 'New session',
      deleteDialog: {
        title: 'Delete session?',
        body: '{{title}} and its messages will be deleted. This cannot be undone.',
      },
    },
    inbox: {
      title: 'Inbox',
      markAllRead: 'Mark all as read',
      waiting: 'Waiting for you',
      finished: 'Finished',
    },
    connection: {
      connecting: 'Connecting to the agent runtime…',
      loading: 'Loading conversations…',
      unavailable: 'Connection unavailable. Cannot refresh conversations.',
      loadFailed: 'Could not load conversations.',
      retry: 'Retry',
    },
    titles: {
      newConversation: 'New conversation',
      untitled: 'Untitled',
      subtask: 'Subtask',
    },
    age: {
      now: 'now',
    },
    timeGroups: {
      today: 'Today',
      yesterday: 'Yesterday',
      week: 'Previous 7 days',
      month: 'Previous 30 days',
      older: 'Older',
    },
    spaces: {
      groups: {
        knowledge: 'Knowledge',
        connections: 'Connections',
        tools: 'Tools',
        workspace: 'Workspace',
      },
      entries: {
        memory: 'Memory',
        connectors: 'Connectors',
        browser: 'Browser',
        computer: 'Computer Use',
        compute: 'Compute',
        files: 'Files',
        notebooks: 'Notebooks',
        runs: 'Runs',
      },
    },
    settingsSections: {
      general: 'General',
      appearance: 'Appearance',
      models: 'Models',
      runtime: 'Runtime',
      remote: 'Remote Access',
      privacy: 'Privacy',
    },
    historyScreen: {
      title: 'All sessions',
      exportButton: 'Export',
      exporting: 'Exported {{count}}…',
      search: 'Search conversations',
      showArchived: 'Show archived',
      noMatch: 'No conversations match.',
      loadMore: 'Load more',
      loading: 'Loading…',
      archivedBadge: 'archived',
      actionsFor: 'Actions for {{title}}',
      restore: 'Restore',
      export: {
        title: 'Export conversations?',
        body: 'Every conversation is written as a Markdown file into a folder you choose, newest first, with an index. Nothing is deleted or changed.',
        bodySearch:
          'Conversations matching “{{query}}” are written as Markdown files into a folder you choose, with an index. Nothing is deleted or changed.',
        choose: 'Choose a folder',
        done_one: 'Exported {{count}} conversation.',
        done_other: 'Exported {{count}} conversations.',
        doneFailed_one: 'Exported {{count}} conversation; {{failed}} could not be read.',
        doneFailed_other: 'Exported {{count}} conversations; {{failed}} could not be read.',
      },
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
    signIn: {
      title: 'Sign in to Tamsu',
      text: "Your lab's AI runs through your Tamsu account. Sign in once on this computer to start.",
      button: 'Sign in with Tamsu',
      checkCode: 'Check that this code matches the one shown in your browser, then confirm there:',
      codeLabel: 'Sign-in code',
      waiting: 'Waiting for confirmation…',
      openAgain: 'Open the browser again',
      unreachable: 'Could not reach Tamsu: {{message}}',
      badAnswer: 'Tamsu sent an incomplete answer',
      expired: 'The code expired. Start again.',
      refused: 'Sign-in was refused.',
    },
    token: {
      title: 'Remote Access',
      text: 'Enter the access token from the desktop app → Settings → Remote Access.',
      field: 'Access token',
      connect: 'Connect',
      failed: 'Remote access change failed',
    },
    palette: {
      title: 'Command palette',
      placeholder: 'Type a command…',
      empty: 'No results.',
      actions: {
        new: 'New session',
        analyze: 'Analyze my data (new workflow)',
        review: 'Audit a report (traceability review)',
        notebooks: 'Open notebooks',
        skills: 'Manage skills',
        settings: 'Open settings',
        theme: 'Switch theme (light / dark)',
        tour: 'Replay the guided tour',
      },
    },
    jump: {
      title: 'Jump to',
      empty: 'No matches',
      newSession: 'New session in {{project}}',
      newTerminal: 'New terminal in {{project}}',
      newScreen: 'New screen in {{project}}',
      sessionFallback: 'Sessions',
      sections: {
        actions: 'Actions',
        projects: 'Projects',
        screens: 'Screens',
        panes: 'Open panes',
        sessions: 'Sessions',
      },
    },
    home: {
      greeting: 'Ready when you are.',
      greetingNamed: 'Ready when you are, {{name}}.',
      startWith: 'Start with…',
      exampleFailed: 'Could not set up the example: {{message}}',
    },
    starters: {
      demo: {
        title: 'Run a demo analysis, end to end',
        description:
          'Simulate a dataset, fit a model, and produce a figure and a traceable report.',
      },
      analyze: {
        title: 'Analyze my data',
        description: 'Point the agent at a file you added; get figures and a report back.',
      },
      audit: {
        title: 'Audit a report for traceability',
        description: 'Check citations, unsourced numbers, and figure-versus-code consistency.',
      },
      'example-airway': {
        title: 'Explore an example: RNA-seq and dexamethasone',
        description:
          'Real airway cell counts: differential expression, pathway enrichment, figures, and report.',
      },
      'example-climate': {
        title: 'Explore an example: climate trends',
        description: 'Real NASA GISTEMP data — trend, decadal comparison, figure, and report.',
      },
    },
    tour: {
      stepOf: 'Step {{current}} of {{total}}',
      later: 'Later',
      start: 'Start',
      skip: 'Skip',
      back: 'Back',
      next: 'Next',
      done: 'Done',
      runExample: 'Run the example',
      welcome: {
        title: 'Welcome to Tamsu',
        body: 'Tamsu is your research assistant: it analyzes your data, produces figures and reports, and shows you where every result comes from. Here are the essentials in one minute.',
      },
      steps: {
        composer: {
          title: 'Ask for anything',
          body: 'Describe your question or task in plain words. Enter to send, Esc to interrupt.',
        },
        attach: {
          title: 'Add your data',
          body: "Drag a file into the window or click here. Tamsu works on it in the session's folder.",
        },
        mode: {
          title: 'Plan first',
          body: 'In Plan mode, Tamsu studies the request and proposes a plan without changing any file. Switch to Build when the plan suits you.',
        },
        approval: {
          title: 'You stay in control',
          body: 'With “Approve for me”, Tamsu asks for your go-ahead before deleting, installing or connecting remotely.',
        },
        sidebar: {
          title: 'Find your work',
          body: 'Each conversation is a session. Group your sessions into a project, tied to a folder on your computer.',
        },
        starters: {
          title: 'Try it now',
          body: 'Run the “RNA-seq and dexamethasone” example to watch Tamsu analyze real counts and produce figures and a traceable report, end to end.',
          bodyHidden:
            'Type your first request in the box below. Enlarge the window to see the ready-made examples under it.',
        },
      },
    },
  },
};
