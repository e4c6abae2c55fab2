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
    page: {
      title: '设置',
    },
  },
  runs: {
    title: '运行记录',
  },
  session: {
    live: {
      title: '工作区',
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
