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
    },
    terminal: {
      needsDesktop: '终端需要桌面应用。',
      exited: '[进程已退出]',
      rename: '终端名称',
      renameHint: '双击以重命名',
      menu: {
        label: '终端菜单',
        copy: '复制',
        paste: '粘贴',
        selectAll: '全选',
        clear: '清屏',
        reveal: '显示工作文件夹',
        resume: '恢复上次的 {{agent}} 会话',
        find: '查找…',
        rename: '重命名终端…',
        splitRight: '向右拆分',
        splitDown: '向下拆分',
        terminal: '终端',
        session: '会话',
        close: '关闭此窗格',
      },
      find: {
        field: '查找',
        noResults: '无结果',
        matchCase: '区分大小写',
        regex: '正则表达式',
        previous: '上一个匹配',
        next: '下一个匹配',
        close: '关闭查找',
      },
      close: {
        title: '关闭此终端？',
        body: 'Shell 以及其中仍在运行的一切都会停止。回滚内容不会保留。',
        confirm: '关闭终端',
        cancel: '取消',
      },
      link: {
        openLink: '打开链接',
        copyLink: '复制链接',
        openFile: '打开文件',
        openWithSystem: '用默认应用打开',
        copyPath: '复制路径',
        copied: '已复制',
      },
    },
    notebook: {
      back: '返回笔记本列表',
      saved: '已保存',
      unsaved: '未保存',
      openJupyter: '在 JupyterLab 中打开',
      reload: '重新加载（获取智能体的更改）',
      close: '关闭检查器',
      loading: '正在打开笔记本…',
      countHint: '执行计数 — 运行中显示 [*]，运行后显示 [n]',
      stop: '停止',
      stopHint: '停止 — 重启此笔记本的内核（变量将被重置）',
      run: '运行',
      ask: '就此单元格询问智能体',
      insertAbove: '在上方插入单元格',
      insertBelow: '在下方插入单元格',
      delete: '删除此单元格',
      cellLabel: '单元格 {{n}}',
      figure: '单元格 {{index}} 的图',
      add: '添加单元格',
      interpreterSuffix: ' — 可在 设置 → 本地 Python 内核 中更改',
      noPython: '无 Python',
      noPythonFound: '未找到 Python',
      askHead: '关于 `{{file}}` 的单元格 [{{n}}]：',
      askPrinted: '它的输出：',
      askAdded: '单元格已加入输入框',
      saveFailed: '无法保存：{{error}}',
      readFailed: '无法读取笔记本',
      interrupted: '已中断 — 内核已重启，变量已重置。',
      needsDesktop: '本地内核需要桌面应用。',
      kernelError: '内核错误：{{error}}',
      jupyterOpening: '正在浏览器中打开 JupyterLab…',
      jupyterSetup: '请先设置 Jupyter — 设置 → MCP 服务器 → Jupyter。',
      jupyterFailed: '无法打开 JupyterLab：{{error}}',
    },
    acp: {
      status: {
        ready: '已连接',
        connecting: '正在连接…',
        offline: '离线',
        error: '错误',
      },
      empty: '发送一条消息开始。',
      placeholder: '给智能体的消息',
      send: '发送',
      permission: {
        title: '权限请求',
        asks: '智能体请求：{{action}}',
        once: '允许一次',
        always: '始终允许',
        reject: '拒绝',
        answered: '已回复',
      },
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
