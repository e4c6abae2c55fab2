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
      placeholder: {
        readOnly: 'Read-only access — viewing only',
        waiting: 'Waiting for the reply…',
        starting: 'Starting the runtime…',
        disconnected: 'Connect to chat',
      },
      runtime: {
        title: 'OpenCode runtime',
        bodyPrefix: 'The agent runtime is not running. Start it from the toolbar, or run',
        bodySuffix: 'yourself and connect to it at:',
      },
      starting: {
        title: 'Starting the local runtime…',
        body: 'The first start can take a little while as the agent server prepares its tools.',
        bodyWeb:
          'The desktop app is starting its agent server; this page connects when it is ready.',
      },
      connect: 'Connect',
      greeting: {
        title: 'What shall we work on?',
        hint: 'Ask a question, or describe the analysis you have in mind.',
      },
      status: {
        paused: 'Paused — the agent needs your answer below',
        startingSession: 'Starting the session in its folder…',
        working: 'Working…',
      },
      subagentFallback: 'a subagent',
      latest: 'Latest',
    },
    turn: {
      worked: 'Worked',
      workedFor: 'Took {{duration}}',
    },
    message: {
      copy: 'Copy',
      edit: 'Edit',
      revert: 'Revert to here',
      copyFailed: 'Could not copy to the clipboard.',
      editing: {
        cancel: 'Cancel',
        send: 'Send',
      },
      confirm: {
        title: 'Discard everything after this?',
        body: "This rolls the conversation back to this message and discards it and every message after it, along with the file changes those turns made. This can't be undone.",
        edit: 'Edit & resend',
        revert: 'Revert here',
      },
      helpful: 'Helpful',
      notHelpful: 'Not helpful',
    },
    agentMessage: {
      previewTitle: 'Preview {{path}}',
    },
    tool: {
      status: {
        pending: 'Pending',
        running: 'Running',
        waiting: 'Waiting',
        success: 'Success',
        warning: 'Warning',
        failed: 'Failed',
      },
      verb: {
        ran: 'Ran',
        created: 'Created',
        edited: 'Edited',
        read: 'Read',
        searched: 'Searched',
        listed: 'Listed',
        fetched: 'Fetched',
      },
      group: {
        phrase: {
          ran_one: 'ran a command',
          ran_other: 'ran {{count}} commands',
          created_one: 'created a file',
          created_other: 'created {{count}} files',
          edited_one: 'edited a file',
          edited_other: 'edited {{count}} files',
          read_one: 'read a file',
          read_other: 'read {{count}} files',
          searched_one: 'ran a search',
          searched_other: 'ran {{count}} searches',
          listed_one: 'listed files',
          listed_other: 'listed files',
          fetched_one: 'fetched a page',
          fetched_other: 'fetched {{count}} pages',
          default_one: 'ran a step',
          default_other: 'ran {{count}} steps',
        },
        failedCount_one: '{{count}} failed',
        failedCount_other: '{{count}} failed',
      },
    },
    subagents: {
      openRow: 'Open this subagent in the panel',
    },
    reviewer: {
      heading: 'Reviewer',
      findingCount_one: '· {{count}} finding',
      findingCount_other: '· {{count}} findings',
      dismissedCount_one: '· {{count}} dismissed',
      dismissedCount_other: '· {{count}} dismissed',
      badge: {
        ok: 'OK',
        warn: 'Warn',
        error: 'Error',
      },
      checkTag: {
        citation: 'citation',
        number: 'number',
        figure: 'figure ↔ code',
        domain: 'domain',
        integrity: 'integrity',
      },
      dismissAria: 'Dismiss finding: {{title}}',
      dismissTitle: 'Dismiss this finding',
      allDismissed: 'All findings dismissed.',
      recheck_one: 'Re-check {{count}} open finding',
      recheck_other: 'Re-check {{count}} open findings',
      recheckTitle: 'Ask the reviewer to look at these findings again',
      recheckBusy: 'A review is already running; try again when it ends',
    },
    artifact: {
      kind: {
        figure: 'Figure',
        script: 'Script',
        report: 'Report',
        table: 'Table',
        notebook: 'Notebook',
        model: 'Model',
        data: 'Data',
      },
      via: '· via {{tool}}',
      open: 'Open',
    },
    compaction: {
      label: 'Context compacted',
      autoBody:
        "The conversation grew close to the model's context window, so earlier turns were summarised automatically.",
      manualBody:
        "Earlier turns were summarised at your request to free room in the model's context window.",
      overflowBody:
        'The context had overflowed before it was compacted, so the last reply may have been cut short.',
      at: 'When: {{time}}',
      originalKept: 'The full original conversation is still stored locally.',
      whileRunning: 'Wait for the current turn to finish before compressing.',
      failed: 'Could not compress the context.',
      done: 'Context compressed. The next reply uses the compacted conversation.',
    },
    historyRepair: {
      reason: {
        unknown:
          'A stored message from the {{tool}} call is damaged, so the agent cannot continue this conversation.',
      },
      someTool: 'tool',
      offer_one:
        'Rolling back to just before it discards {{count}} message and clears the problem.',
      offer_other:
        'Rolling back to just before it discards {{count}} messages and clears the problem.',
      action: 'Repair conversation',
      noTarget:
        'No earlier message could be found to roll back to; start a new conversation to continue.',
      confirm: {
        title: 'Roll back to before the damaged message?',
        body: "The damaged message and everything after it are discarded. This can't be undone.",
        action: 'Roll back',
      },
    },
    stall: {
      keepWaiting: 'Keep waiting',
      stopTurn: 'Stop turn',
    },
    historyRetry: 'Retry',
    literatureEvidence: {
      warning: "Check this citation: {{ids}} was not found in this turn's literature results.",
      showAnswer: 'Show unverified answer',
    },
    interaction: {
      askedBy: 'Asked by {{origin}}',
      question: {
        heading: 'The agent needs your input',
        other: 'Something else…',
        customPlaceholder: 'Or type your own answer…',
      },
      permission: {
        heading: 'The agent asks permission:',
      },
      skip: 'Skip',
      submit: 'Submit',
      reject: 'Reject',
      alwaysAllow: 'Always allow',
      allowOnce: 'Allow once',
    },
    composer: {
      placeholder: {
        default: 'Ask anything',
        shell: 'Run a shell command in the workspace folder',
        arguments: 'Arguments (optional) — Enter to run',
      },
      shellMode: {
        badge: 'shell',
        title: "Runs directly in the session's workspace folder",
      },
      source: {
        skill: 'skill',
        mcp: 'mcp',
      },
      command: {
        chipTitle: 'This command runs when you send',
        removeAria: 'Remove command',
      },
      reference: {
        scanning: 'Reading the workspace…',
        chipTitle: 'This conversation will be quoted for the agent',
        removeAria: 'Remove reference',
      },
      attach: {
        addAria: 'Add files',
        title: 'Add local files to the workspace',
      },
      error: {
        addFiles: 'Could not add files: {{message}}',
        paste: 'Could not save paste: {{message}}',
      },
      file: {
        removeAria: 'Remove {{name}}',
      },
      approval: {
        menuTitle: 'How should agent actions be approved?',
        approve: {
          label: 'Approve for me',
          description: 'Asks before deleting, installing, or going remote',
        },
        full: {
          label: 'Full access',
          description: 'Runs every command without asking',
        },
      },
      stop: {
        aria: 'Stop',
        title: 'Interrupt this turn (Esc)',
      },
      send: {
        aria: 'Send',
      },
      compact: {
        title: 'Compact the context',
        confirmTitle: 'Compact the context?',
        confirmBody:
          "Earlier turns are summarised so the conversation fits the model's context window again. The full conversation stays stored locally.",
        confirmAction: 'Compact',
      },
    },
    localCommand: {
      newDescription: 'Clear chat context in this folder',
      clearDescription: 'Same as /new; files stay in this folder',
    },
    find: {
      placeholder: 'Find in conversation',
      matchCase: 'Match case',
      regex: 'Regular expression',
      previous: 'Previous match',
      next: 'Next match',
      close: 'Close find',
      noResults: 'no results',
    },
    linkMenu: {
      openLink: 'Open link',
      copyLink: 'Copy link',
      openFile: 'Open file',
      openWithDefault: 'Open with default app',
      copyPath: 'Copy path',
      copied: 'Copied',
    },
    meta: {
      durationTitle: 'How long this reply took',
      costTitle: 'What this turn cost',
      context: '{{used}} / {{limit}} ({{percent}}%)',
      tokensOnly: '{{used}} tokens',
      tokens: {
        input: 'Input: {{n}}',
        cacheRead: 'Cache read: {{n}}',
        cacheWrite: 'Cache write: {{n}}',
        output: 'Output: {{n}}',
        reasoning: 'Reasoning: {{n}}',
      },
      contextOf: 'Context in use: {{used}} of {{limit}}',
      contextUnknown: 'Context in use: {{used}} (window unknown)',
    },
    modelNotice: {
      replaced: 'Default model {{old}} is no longer available — switched to {{model}}',
    },
    turnNav: {
      label: 'Turn navigation',
      jump: 'Jump to turn {{turn}}',
      turn: 'Turn {{turn}}',
    },
    selection: {
      quote: 'Quote',
      explain: 'Explain',
      explainPrompt: 'Explain this part in more detail.',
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
