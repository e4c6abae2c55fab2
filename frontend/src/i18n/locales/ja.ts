import type { Catalogue } from '../catalogue';

export const ja: Catalogue = {
  common: {
    actions: {
      save: '保存',
      cancel: 'キャンセル',
      remove: '削除',
    },
  },
  nav: {
    projects: {
      title: 'プロジェクト',
    },
    history: {
      title: '履歴',
    },
  },
  settings: {
    page: {
      title: '設定',
    },
  },
  runs: {
    title: '実行履歴',
  },
  session: {
    live: {
      title: 'ワークスペース',
    },
  },
  inspector: {
    viewer: {
      invalid: '無効なビューアーのリンクです。',
      close: 'ビューアーを閉じる',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: 'ノートブック',
    },
    files: {
      title: 'ファイル',
    },
    skills: {
      title: 'スキル',
    },
    notFound: {
      title: '404 — ページが見つかりません',
      hint: 'このページは存在しません。',
      backLink: 'ワークスペースに戻る',
    },
    agents: {
      title: 'エージェント',
    },
  },
};
