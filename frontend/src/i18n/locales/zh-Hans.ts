import type { Catalogue } from '../catalogue';

export const zhHans: Catalogue = {
  common: {
    actions: {
      save: '保存',
      cancel: '取消',
      remove: '移除',
    },
  },
  nav: {
    projects: {
      title: '项目',
    },
    history: {
      title: '历史记录',
    },
  },
  settings: {
    toast: {
      configRebuilt:
        '无法读取智能体运行时的设置文件，已将其移至 {{path}} 并重新创建。可能需要重新添加提供商和 MCP 服务器。',
    },
    appearance: {
      theme: '主题',
      light: '浅色',
      dark: '深色',
      system: '跟随系统',
    },
    page: {
      title: '设置',
    },
  },
  runs: {
    title: '运行记录',
  },
  session: {
    statusLine: {
      interrupted: '已中断',
      done: '完成',
      unfinished: '已中断 — 此轮未完成。发送新消息以继续。',
      contextCleared: '已清除聊天上下文。文件仍在同一文件夹中。',
      sendFailed: '发送失败：{{message}}',
      loadFailed: '无法加载消息：{{message}}',
    },
    group: {
      defaultName: '屏幕 {{n}}',
      defaultProject: '默认',
      newScreen: '新建屏幕',
      close: '关闭屏幕',
      tabs: '屏幕',
      emptyTitle: '此屏幕为空',
      emptyHint: '在此开始新对话，或将对话或窗格拖到此屏幕上。',
    },
    splitInto: {
      right: '向右拆分',
      down: '向下拆分',
    },
    live: {
      title: '工作区',
      pane: {
        newConversation: '新对话',
        conversation: '对话',
        terminal: '终端',
        files: '文件',
        close: '关闭窗格',
        zoom: '填满屏幕',
        unzoom: '恢复布局',
        draftHint: '拖动标题栏可将此窗格移到其他边缘或屏幕。',
      },
      placeholder: {
        readOnly: '只读访问 — 仅可查看',
        waiting: '正在等待回复…',
        starting: '正在启动运行时…',
        disconnected: '连接后即可聊天',
      },
      runtime: {
        title: 'OpenCode 运行时',
        bodyPrefix: '智能体运行时未在运行。请从工具栏启动它，或自行运行',
        bodySuffix: '并连接到：',
      },
      starting: {
        title: '正在启动本地运行时…',
        body: '首次启动时，智能体服务器需要准备工具，可能要稍等片刻。',
        bodyWeb: '桌面应用正在启动智能体服务器；就绪后此页面会自动连接。',
      },
      connect: '连接',
      greeting: {
        title: '我们来做点什么？',
        hint: '提一个问题，或描述你想做的分析。',
      },
      status: {
        paused: '已暂停 — 智能体需要你在下方回答',
        startingSession: '正在其文件夹中启动会话…',
        working: '正在处理…',
      },
      subagentFallback: '一个子智能体',
      latest: '最新',
    },
    turn: {
      worked: '处理过程',
      workedFor: '用时 {{duration}}',
    },
    message: {
      copy: '复制',
      edit: '编辑',
      revert: '回退到此处',
      copyFailed: '无法复制到剪贴板。',
      editing: {
        cancel: '取消',
        send: '发送',
      },
      confirm: {
        title: '放弃此后的所有内容？',
        body: '这会把对话回退到这条消息，并放弃这条消息及其后的所有消息，以及这些轮次对文件所做的更改。此操作无法撤销。',
        edit: '编辑并重新发送',
        revert: '回退到这里',
      },
      helpful: '有帮助',
      notHelpful: '没有帮助',
    },
    agentMessage: {
      previewTitle: '预览 {{path}}',
    },
    tool: {
      status: {
        pending: '等待中',
        running: '运行中',
        waiting: '待批准',
        success: '成功',
        warning: '警告',
        failed: '失败',
      },
      verb: {
        ran: '运行',
        created: '创建',
        edited: '编辑',
        read: '读取',
        searched: '搜索',
        listed: '列出',
        fetched: '获取',
      },
      group: {
        phrase: {
          ran_other: '运行了 {{count}} 条命令',
          created_other: '创建了 {{count}} 个文件',
          edited_other: '编辑了 {{count}} 个文件',
          read_other: '读取了 {{count}} 个文件',
          searched_other: '进行了 {{count}} 次搜索',
          listed_other: '列出了文件',
          fetched_other: '获取了 {{count}} 个页面',
          default_other: '执行了 {{count}} 个步骤',
        },
        failedCount_other: '{{count}} 个失败',
      },
    },
    subagents: {
      openRow: '在面板中打开此子智能体',
    },
    reviewer: {
      heading: '审阅',
      findingCount_other: '· {{count}} 条发现',
      dismissedCount_other: '· 已忽略 {{count}} 条',
      badge: {
        ok: '通过',
        warn: '注意',
        error: '错误',
      },
      checkTag: {
        citation: '引用',
        number: '数值',
        figure: '图 ↔ 代码',
        domain: '专业领域',
        integrity: '完整性',
      },
      dismissAria: '忽略发现：{{title}}',
      dismissTitle: '忽略这条发现',
      allDismissed: '已忽略所有发现。',
      recheck_other: '重新检查 {{count}} 条未解决的发现',
      recheckTitle: '请审阅者再看一遍这些发现',
      recheckBusy: '已有审阅在进行中；请在其结束后再试',
    },
    artifact: {
      kind: {
        figure: '图',
        script: '脚本',
        report: '报告',
        table: '表格',
        notebook: '笔记本',
        model: '模型',
        data: '数据',
      },
      via: '· 来自 {{tool}}',
      open: '打开',
    },
    compaction: {
      label: '上下文已压缩',
      autoBody: '对话已接近模型的上下文窗口上限，因此较早的轮次已被自动总结。',
      manualBody: '应你的要求，较早的轮次已被总结，以便为模型的上下文窗口腾出空间。',
      overflowBody: '压缩前上下文已溢出，因此上一条回复可能不完整。',
      at: '时间：{{time}}',
      originalKept: '完整的原始对话仍保存在本地。',
      whileRunning: '请等待当前轮次结束后再压缩。',
      failed: '无法压缩上下文。',
      done: '上下文已压缩。下一条回复将使用压缩后的对话。',
    },
    historyRepair: {
      reason: {
        unknown: '{{tool}} 调用中保存的一条消息已损坏，智能体无法继续这段对话。',
      },
      someTool: '工具',
      offer_other: '回退到它之前会放弃 {{count}} 条消息并解决问题。',
      action: '修复对话',
      noTarget: '找不到可以回退到的更早消息；请新建对话继续。',
      confirm: {
        title: '回退到损坏的消息之前？',
        body: '损坏的消息及其之后的所有内容都会被放弃。此操作无法撤销。',
        action: '回退',
      },
    },
    stall: {
      keepWaiting: '继续等待',
      stopTurn: '停止本轮',
    },
    historyRetry: '重试',
    literatureEvidence: {
      warning: '请核对此引用：在本轮的文献检索结果中未找到 {{ids}}。',
      showAnswer: '显示未经核实的回答',
    },
    interaction: {
      askedBy: '由 {{origin}} 提问',
      question: {
        heading: '智能体需要你的输入',
        other: '其他…',
        customPlaceholder: '或输入你自己的回答…',
      },
      permission: {
        heading: '智能体请求许可：',
      },
      skip: '跳过',
      submit: '提交',
      reject: '拒绝',
      alwaysAllow: '始终允许',
      allowOnce: '允许一次',
    },
    composer: {
      placeholder: {
        default: '问点什么吧',
        shell: '在工作区文件夹中运行 shell 命令',
        arguments: '参数（可选）— 按 Enter 运行',
      },
      shellMode: {
        badge: 'shell',
        title: '直接在会话的工作区文件夹中运行',
      },
      source: {
        skill: '技能',
        mcp: 'MCP',
      },
      command: {
        chipTitle: '发送时将运行此命令',
        removeAria: '移除命令',
      },
      reference: {
        scanning: '正在读取工作区…',
        chipTitle: '此对话将被引用给智能体',
        removeAria: '移除引用',
      },
      attach: {
        addAria: '添加文件',
        title: '将本地文件添加到工作区',
      },
      error: {
        addFiles: '无法添加文件：{{message}}',
        paste: '无法保存粘贴内容：{{message}}',
      },
      file: {
        removeAria: '移除 {{name}}',
      },
      approval: {
        menuTitle: '如何批准智能体的操作？',
        approve: {
          label: '替我把关',
          description: '在删除、安装或远程操作前询问',
        },
        full: {
          label: '完全访问',
          description: '运行所有命令而不询问',
        },
      },
      stop: {
        aria: '停止',
        title: '中断本轮 (Esc)',
      },
      send: {
        aria: '发送',
      },
      compact: {
        title: '压缩上下文',
        confirmTitle: '压缩上下文？',
        confirmBody: '较早的轮次会被总结，使对话重新放得进模型的上下文窗口。完整对话仍保存在本地。',
        confirmAction: '压缩',
      },
    },
    localCommand: {
      newDescription: '清除此文件夹中的聊天上下文',
      clearDescription: '与 /new 相同；文件保留在此文件夹中',
    },
    find: {
      placeholder: '在对话中查找',
      matchCase: '区分大小写',
      regex: '正则表达式',
      previous: '上一个匹配',
      next: '下一个匹配',
      close: '关闭查找',
      noResults: '无结果',
    },
    linkMenu: {
      openLink: '打开链接',
      copyLink: '复制链接',
      openFile: '打开文件',
      openWithDefault: '用默认应用打开',
      copyPath: '复制路径',
      copied: '已复制',
    },
    meta: {
      durationTitle: '这条回复用了多长时间',
      costTitle: '本轮的费用',
      context: '{{used}} / {{limit}}（{{percent}}%）',
      tokensOnly: '{{used}} 个 token',
      tokens: {
        input: '输入：{{n}}',
        cacheRead: '缓存读取：{{n}}',
        cacheWrite: '缓存写入：{{n}}',
        output: '输出：{{n}}',
        reasoning: '推理：{{n}}',
      },
      contextOf: '已用上下文：{{used}} / {{limit}}',
      contextUnknown: '已用上下文：{{used}}（窗口大小未知）',
    },
    modelNotice: {
      replaced: '默认模型 {{old}} 已不可用 — 已切换到 {{model}}',
    },
    turnNav: {
      label: '轮次导航',
      jump: '跳到第 {{turn}} 轮',
      turn: '第 {{turn}} 轮',
    },
    selection: {
      quote: '引用',
      explain: '解释',
      explainPrompt: '请更详细地解释这一部分。',
    },
    attachments: {
      imagesUnsent: '无法读取 {{names}} — 消息已在不含该图片的情况下发送。',
    },
  },
  inspector: {
    viewer: {
      invalid: '无效的查看器链接。',
      close: '关闭查看器',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: '笔记本',
    },
    files: {
      title: '文件',
    },
    skills: {
      title: '技能',
    },
    notFound: {
      title: '404 — 未找到页面',
      hint: '此页面不存在。',
      backLink: '返回工作区',
    },
    agents: {
      title: '智能体',
    },
  },
};
