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
    sidebar: {
      label: 'サイドバー',
      sections: 'サイドバーのセクション',
      tabs: {
        work: '作業',
        spaces: 'スペース',
        settings: '設定',
      },
      collapse: 'サイドバーを閉じる',
      collapseWithShortcut: 'サイドバーを閉じる ({{shortcut}})',
      expand: 'サイドバーを開く',
      expandWithShortcut: 'サイドバーを開く ({{shortcut}})',
    },
    work: {
      newConversation: '新しい会話',
      search: '検索',
      agents: 'エージェント',
      skills: 'スキル',
    },
    projectList: {
      all: 'すべてのプロジェクト',
      allCount: 'すべてのプロジェクト +{{count}}',
      add: 'プロジェクトを追加',
      fromScratch: '新規に作成',
      existingFolder: '既存のフォルダを使う',
      newProject: '新しいプロジェクト',
      imported: 'インポート済み',
      pinned: 'ピン留め',
      renameHint: 'ダブルクリックで名前を変更',
      newSessionIn: '{{name}} で新しいセッション',
      actions: 'プロジェクトの操作',
      newSession: '新しいセッション',
      rename: '名前を変更',
      openFolder: 'フォルダを開く',
      pin: 'ピン留め',
      unpin: 'ピン留めを外す',
      removeAction: '削除',
      noSessions: 'まだセッションはありません。',
      search: 'プロジェクトを検索',
      noMatch: '一致するプロジェクトはありません。',
      columns: {
        name: '名前',
        sources: 'ソース',
        updated: '更新',
      },
      openPath: '{{path}} を開く',
      more: 'その他',
      nameDialog: {
        title: 'プロジェクト名',
        subtitle: '短く、わかりやすく',
        placeholder: 'プロジェクト名',
        default: '新しいプロジェクト',
      },
      importDialog: {
        title: '既存のフォルダをインポート',
        text: 'Tamsu で「{{name}}」をどう使うか選んでください。',
        inPlace: 'その場で使う',
        inPlaceHint:
          '元のファイルを複製せずに直接扱います。macOS では選んだフォルダへのアクセス許可を求められることがあります。',
        copy: 'ワークスペースにコピー',
        copyHint:
          '管理用の複製を作り、元のファイルには触れませんが、ディスク容量を余分に使います。',
      },
      remove: {
        title: '{{name}} を削除しますか?',
        body: 'プロジェクトをサイドバーから外します。ディスク上のファイルは削除されません。',
        bodyCopy:
          'ワークスペース内の管理用コピーを削除します。元のフォルダは残りますが、既存のセッションはワークスペースのファイルを失います。',
        confirm: '削除',
      },
    },
    sessions: {
      title: 'セッション',
      all: 'すべてのセッション',
      allCount: 'すべてのセッション +{{count}}',
      none: 'まだ会話はありません。',
      working: '作業中',
      chat: 'チャット',
      work: '作業',
      renameHint: 'ダブルクリックで名前を変更',
      deleteNamed: '{{title}} を削除',
      actions: 'セッションの操作',
      rename: '名前を変更',
      addToProject: 'プロジェクトに追加',
      noProjects: 'まだプロジェクトはありません',
      archive: 'アーカイブ',
      delete: '削除',
      newSession: '新しいセッション',
      deleteDialog: {
        title: 'セッションを削除しますか?',
        body: '{{title}} とそのメッセージが削除されます。元に戻せません。',
      },
    },
    inbox: {
      title: '受信箱',
      markAllRead: 'すべて既読にする',
      waiting: 'あなたの応答待ち',
      finished: '完了',
    },
    connection: {
      connecting: 'エージェントのランタイムに接続しています…',
      loading: '会話を読み込んでいます…',
      unavailable: '接続できません。会話を更新できません。',
      loadFailed: '会話を読み込めませんでした。',
      retry: '再試行',
    },
    titles: {
      newConversation: '新しい会話',
      untitled: '無題',
      subtask: 'サブタスク',
    },
    age: {
      now: 'たった今',
    },
    timeGroups: {
      today: '今日',
      yesterday: '昨日',
      week: '過去 7 日間',
      month: '過去 30 日間',
      older: 'それ以前',
    },
    spaces: {
      groups: {
        knowledge: '知識',
        connections: '接続',
        tools: 'ツール',
        workspace: 'ワークスペース',
      },
      entries: {
        memory: 'メモリ',
        connectors: 'コネクタ',
        browser: 'ブラウザ',
        computer: 'コンピュータ操作',
        compute: '計算資源',
        files: 'ファイル',
        notebooks: 'ノートブック',
        runs: '実行',
      },
    },
    settingsSections: {
      general: '一般',
      appearance: '外観',
      models: 'モデル',
      runtime: 'ランタイム',
      remote: 'リモートアクセス',
      privacy: 'プライバシー',
    },
    historyScreen: {
      title: 'すべてのセッション',
      exportButton: '書き出し',
      exporting: '{{count}} 件書き出し済み…',
      search: '会話を検索',
      showArchived: 'アーカイブを表示',
      noMatch: '一致する会話はありません。',
      loadMore: 'さらに読み込む',
      loading: '読み込み中…',
      archivedBadge: 'アーカイブ',
      actionsFor: '{{title}} の操作',
      restore: '元に戻す',
      export: {
        title: '会話を書き出しますか?',
        body: 'すべての会話を、選んだフォルダに新しい順で Markdown ファイルとして書き出し、索引を付けます。何も削除・変更されません。',
        bodySearch:
          '「{{query}}」に一致する会話を、選んだフォルダに Markdown ファイルとして書き出し、索引を付けます。何も削除・変更されません。',
        choose: 'フォルダを選択',
        done_other: '{{count}} 件の会話を書き出しました。',
        doneFailed_other:
          '{{count}} 件の会話を書き出しました。{{failed}} 件は読み込めませんでした。',
      },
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
    signIn: {
      title: 'Tamsu にサインイン',
      text: '研究室の AI は Tamsu アカウントを通じて動きます。このコンピュータで一度サインインすると始められます。',
      button: 'Tamsu でサインイン',
      checkCode:
        'このコードがブラウザに表示されたものと一致することを確認し、ブラウザで承認してください:',
      codeLabel: 'サインインコード',
      waiting: '承認を待っています…',
      openAgain: 'ブラウザをもう一度開く',
      unreachable: 'Tamsu に接続できません: {{message}}',
      badAnswer: 'Tamsu の応答が不完全です',
      expired: 'コードの有効期限が切れました。最初からやり直してください。',
      refused: 'サインインが拒否されました。',
    },
    token: {
      title: 'リモートアクセス',
      text: 'デスクトップアプリの「設定 → リモートアクセス」にあるアクセストークンを入力してください。',
      field: 'アクセストークン',
      connect: '接続',
      failed: 'リモートアクセスの変更に失敗しました',
    },
    palette: {
      title: 'コマンドパレット',
      placeholder: 'コマンドを入力…',
      empty: '結果がありません。',
      actions: {
        new: '新しいセッション',
        analyze: 'データを分析 (新しいワークフロー)',
        review: 'レポートを監査 (追跡可能性のレビュー)',
        notebooks: 'ノートブックを開く',
        skills: 'スキルを管理',
        settings: '設定を開く',
        theme: 'テーマを切り替え (ライト / ダーク)',
        tour: 'ガイドツアーをもう一度見る',
      },
    },
    jump: {
      title: '移動先',
      empty: '一致なし',
      newSession: '{{project}} で新しいセッション',
      newTerminal: '{{project}} で新しいターミナル',
      newScreen: '{{project}} で新しいスクリーン',
      sessionFallback: 'セッション',
      sections: {
        actions: '操作',
        projects: 'プロジェクト',
        screens: 'スクリーン',
        panes: '開いているペイン',
        sessions: 'セッション',
      },
    },
    home: {
      greeting: '準備はできています。',
      greetingNamed: '{{name}} さん、準備はできています。',
      startWith: 'はじめに…',
      exampleFailed: 'サンプルを準備できませんでした: {{message}}',
    },
    starters: {
      demo: {
        title: 'デモ分析を最初から最後まで',
        description:
          'データセットを模擬生成し、モデルを当てはめ、図と追跡可能なレポートを作ります。',
      },
      analyze: {
        title: 'データを分析',
        description: '追加したファイルをエージェントに示すと、図とレポートが返ってきます。',
      },
      audit: {
        title: 'レポートの追跡可能性を監査',
        description: '引用、出典のない数値、図とコードの一致を確認します。',
      },
      'example-airway': {
        title: 'サンプル: RNA-seq とデキサメタゾン',
        description: '実際の気道細胞のカウント: 発現変動解析、パスウェイ濃縮、図とレポート。',
      },
      'example-climate': {
        title: 'サンプル: 気候トレンド',
        description: '実際の NASA GISTEMP データ — トレンド、十年ごとの比較、図とレポート。',
      },
    },
    tour: {
      stepOf: 'ステップ {{current}} / {{total}}',
      later: 'あとで',
      start: 'はじめる',
      skip: 'スキップ',
      back: '戻る',
      next: '次へ',
      done: '完了',
      runExample: 'サンプルを実行',
      welcome: {
        title: 'Tamsu へようこそ',
        body: 'Tamsu はあなたの研究アシスタントです。データを分析し、図やレポートを作り、すべての結果がどこから来たかを示します。要点を 1 分でご紹介します。',
      },
      steps: {
        composer: {
          title: 'なんでも聞いてください',
          body: '質問や作業をふだんの言葉で書いてください。Enter で送信、Esc で中断します。',
        },
        attach: {
          title: 'データを追加',
          body: 'ファイルをウィンドウにドラッグするか、ここをクリックします。Tamsu はセッションのフォルダでそれを扱います。',
        },
        mode: {
          title: 'まず計画',
          body: '計画モードでは、Tamsu は依頼を検討し、ファイルを変更せずに計画を提案します。計画に納得したら構築モードに切り替えます。',
        },
        approval: {
          title: '主導権はあなたに',
          body: '「代わりに承認」では、削除・インストール・リモート接続の前に Tamsu があなたの許可を求めます。',
        },
        sidebar: {
          title: '作業を見つける',
          body: '会話はそれぞれがセッションです。セッションを、コンピュータ上のフォルダに結び付いたプロジェクトにまとめましょう。',
        },
        starters: {
          title: 'さっそく試す',
          body: '「RNA-seq とデキサメタゾン」のサンプルを実行して、Tamsu が実データのカウントを分析し、図と追跡可能なレポートを作る様子を見てみましょう。',
          bodyHidden:
            '下の入力欄に最初の依頼を入力してください。ウィンドウを広げると、その下に用意されたサンプルが表示されます。',
        },
      },
    },
  },
};
