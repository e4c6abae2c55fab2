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
    toast: {
      configRebuilt:
        'エージェントランタイムの設定ファイルを読み込めなかったため、{{path}} に移動して作り直しました。プロバイダーと MCP サーバーを再度追加する必要があるかもしれません。',
    },
    appearance: {
      theme: 'テーマ',
      light: 'ライト',
      dark: 'ダーク',
      system: 'システム',
    },
    page: {
      title: '設定',
    },
  },
  runs: {
    title: '実行履歴',
  },
  session: {
    statusLine: {
      interrupted: '中断しました',
      done: '完了',
      unfinished:
        '中断しました — このターンは完了していません。続けるには新しいメッセージを送信してください。',
      contextCleared: 'チャットのコンテキストを消去しました。ファイルは同じフォルダーに残ります。',
      sendFailed: '送信に失敗しました: {{message}}',
      loadFailed: 'メッセージを読み込めませんでした: {{message}}',
    },
    group: {
      defaultName: '画面 {{n}}',
      defaultProject: 'デフォルト',
      newScreen: '新しい画面',
      close: '画面を閉じる',
      tabs: '画面',
      emptyTitle: 'この画面は空です',
      emptyHint: 'ここで新しい会話を始めるか、会話やペインをこの画面にドラッグしてください。',
    },
    splitInto: {
      right: '右に分割',
      down: '下に分割',
    },
    live: {
      title: 'ワークスペース',
      pane: {
        newConversation: '新しい会話',
        conversation: '会話',
        terminal: 'ターミナル',
        files: 'ファイル',
        close: 'ペインを閉じる',
        zoom: '画面いっぱいに表示',
        unzoom: 'レイアウトを戻す',
        draftHint: 'タイトルバーをドラッグすると、このペインを別の端や画面に移動できます。',
      },
    },
    modelNotice: {
      replaced: '既定のモデル {{old}} は利用できなくなりました — {{model}} に切り替えました',
    },
    compaction: {
      whileRunning: '圧縮する前に、現在のターンが終わるまでお待ちください。',
      failed: 'コンテキストを圧縮できませんでした。',
      done: 'コンテキストを圧縮しました。次の返信では圧縮された会話が使われます。',
    },
    attachments: {
      imagesUnsent: '{{names}} を読み込めませんでした — メッセージは画像なしで送信されました。',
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
