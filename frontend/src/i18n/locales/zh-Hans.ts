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
    },
    modelNotice: {
      replaced: '默认模型 {{old}} 已不可用 — 已切换到 {{model}}',
    },
    compaction: {
      whileRunning: '请等待当前轮次结束后再压缩。',
      failed: '无法压缩上下文。',
      done: '上下文已压缩。下一条回复将使用压缩后的对话。',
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
