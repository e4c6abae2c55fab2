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
    terminal: {
      needsDesktop: 'ターミナルにはデスクトップアプリが必要です。',
      exited: '[プロセスが終了しました]',
      rename: 'ターミナル名',
      renameHint: 'ダブルクリックで名前を変更',
      menu: {
        label: 'ターミナルメニュー',
        copy: 'コピー',
        paste: '貼り付け',
        selectAll: 'すべて選択',
        clear: 'クリア',
        reveal: '作業フォルダを表示',
        resume: '前回の {{agent}} セッションを再開',
        find: '検索…',
        rename: 'ターミナル名を変更…',
        splitRight: '右に分割',
        splitDown: '下に分割',
        terminal: 'ターミナル',
        session: 'セッション',
        close: 'このペインを閉じる',
      },
      find: {
        field: '検索',
        noResults: '一致なし',
        matchCase: '大文字と小文字を区別',
        regex: '正規表現',
        previous: '前の一致',
        next: '次の一致',
        close: '検索を閉じる',
      },
      close: {
        title: 'このターミナルを閉じますか？',
        body: 'シェルと、その中でまだ動いているものはすべて停止します。スクロールバックは保存されません。',
        confirm: 'ターミナルを閉じる',
        cancel: 'キャンセル',
      },
      link: {
        openLink: 'リンクを開く',
        copyLink: 'リンクをコピー',
        openFile: 'ファイルを開く',
        openWithSystem: '既定のアプリで開く',
        copyPath: 'パスをコピー',
        copied: 'コピーしました',
      },
    },
    notebook: {
      back: 'ノートブック一覧に戻る',
      saved: '保存済み',
      unsaved: '未保存',
      openJupyter: 'JupyterLab で開く',
      reload: '再読み込み（エージェントの変更を取り込む）',
      close: 'インスペクターを閉じる',
      loading: 'ノートブックを開いています…',
      countHint: '実行カウント — 実行中は [*]、実行後は [n]',
      stop: '停止',
      stopHint: '停止 — このノートブックのカーネルを再起動します（変数はリセットされます）',
      run: '実行',
      ask: 'このセルについてエージェントに質問',
      insertAbove: '上にセルを挿入',
      insertBelow: '下にセルを挿入',
      delete: 'このセルを削除',
      cellLabel: 'セル {{n}}',
      figure: 'セル {{index}} の図',
      add: 'セルを追加',
      interpreterSuffix: ' — 設定 → ローカル Python カーネル で変更できます',
      noPython: 'Python なし',
      noPythonFound: 'Python が見つかりません',
      askHead: '`{{file}}` のセル [{{n}}] について:',
      askPrinted: '出力:',
      askAdded: 'セルを入力欄に追加しました',
      saveFailed: '保存できませんでした: {{error}}',
      readFailed: 'ノートブックを読み込めませんでした',
      interrupted: '中断しました — カーネルを再起動したため、変数はリセットされました。',
      needsDesktop: 'ローカルカーネルにはデスクトップアプリが必要です。',
      kernelError: 'カーネルエラー: {{error}}',
      jupyterOpening: 'ブラウザで JupyterLab を開いています…',
      jupyterSetup: '先に Jupyter を設定してください — 設定 → MCP サーバー → Jupyter。',
      jupyterFailed: 'JupyterLab を開けませんでした: {{error}}',
    },
    acp: {
      status: {
        ready: '接続済み',
        connecting: '接続中…',
        offline: 'オフライン',
        error: 'エラー',
      },
      empty: 'メッセージを送って始めましょう。',
      placeholder: 'エージェントへのメッセージ',
      send: '送信',
      permission: {
        title: '許可のリクエスト',
        asks: 'エージェントが次の操作を求めています: {{action}}',
        once: '今回のみ許可',
        always: '常に許可',
        reject: '拒否',
        answered: '回答済み',
      },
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
