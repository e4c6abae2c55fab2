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
      placeholder: {
        readOnly: '読み取り専用 — 閲覧のみ',
        waiting: '返答を待っています…',
        starting: 'ランタイムを起動しています…',
        disconnected: '接続するとチャットできます',
      },
      runtime: {
        title: 'OpenCode ランタイム',
        bodyPrefix: 'エージェントのランタイムが動いていません。ツールバーから起動するか、',
        bodySuffix: 'を自分で実行して次の場所に接続してください:',
      },
      starting: {
        title: 'ローカルランタイムを起動しています…',
        body: '初回の起動は、エージェントサーバーがツールを準備するため少し時間がかかります。',
        bodyWeb:
          'デスクトップアプリがエージェントサーバーを起動しています。準備ができるとこのページが接続します。',
      },
      connect: '接続',
      greeting: {
        title: '何に取り組みましょうか?',
        hint: '質問するか、考えている分析を説明してください。',
      },
      status: {
        paused: '一時停止中 — 下でエージェントへの回答が必要です',
        startingSession: 'フォルダーでセッションを開始しています…',
        working: '作業中…',
      },
      subagentFallback: 'サブエージェント',
      latest: '最新へ',
    },
    turn: {
      worked: '作業内容',
      workedFor: '{{duration}}かかりました',
    },
    message: {
      copy: 'コピー',
      edit: '編集',
      revert: 'ここまで戻す',
      copyFailed: 'クリップボードにコピーできませんでした。',
      editing: {
        cancel: 'キャンセル',
        send: '送信',
      },
      confirm: {
        title: 'これ以降をすべて破棄しますか?',
        body: '会話をこのメッセージまで戻し、このメッセージとそれ以降のすべてのメッセージ、およびそれらのターンで行われたファイル変更を破棄します。元に戻すことはできません。',
        edit: '編集して再送信',
        revert: 'ここに戻す',
      },
      helpful: '役に立った',
      notHelpful: '役に立たなかった',
    },
    agentMessage: {
      previewTitle: '{{path}} をプレビュー',
    },
    tool: {
      status: {
        pending: '保留中',
        running: '実行中',
        waiting: '待機中',
        success: '成功',
        warning: '警告',
        failed: '失敗',
      },
      verb: {
        ran: '実行',
        created: '作成',
        edited: '編集',
        read: '読み込み',
        searched: '検索',
        listed: '一覧',
        fetched: '取得',
      },
      group: {
        phrase: {
          ran_other: '{{count}} 件のコマンドを実行',
          created_other: '{{count}} 個のファイルを作成',
          edited_other: '{{count}} 個のファイルを編集',
          read_other: '{{count}} 個のファイルを読み込み',
          searched_other: '{{count}} 回検索',
          listed_other: 'ファイルを一覧表示',
          fetched_other: '{{count}} ページを取得',
          default_other: '{{count}} ステップを実行',
        },
        failedCount_other: '{{count}} 件失敗',
      },
    },
    subagents: {
      openRow: 'このサブエージェントをパネルで開く',
    },
    reviewer: {
      heading: 'レビュー',
      findingCount_other: '· 指摘 {{count}} 件',
      dismissedCount_other: '· {{count}} 件を却下',
      badge: {
        ok: 'OK',
        warn: '注意',
        error: 'エラー',
      },
      checkTag: {
        citation: '引用',
        number: '数値',
        figure: '図 ↔ コード',
        domain: '専門分野',
        integrity: '整合性',
      },
      dismissAria: '指摘を却下: {{title}}',
      dismissTitle: 'この指摘を却下',
      allDismissed: 'すべての指摘を却下しました。',
      recheck_other: '未解決の指摘 {{count}} 件を再確認',
      recheckTitle: 'これらの指摘をもう一度確認するようレビュー担当に依頼します',
      recheckBusy: 'レビューはすでに実行中です。終わってからもう一度お試しください',
    },
    artifact: {
      kind: {
        figure: '図',
        script: 'スクリプト',
        report: 'レポート',
        table: '表',
        notebook: 'ノートブック',
        model: 'モデル',
        data: 'データ',
      },
      via: '· {{tool}} による',
      open: '開く',
    },
    compaction: {
      label: 'コンテキストを圧縮しました',
      autoBody:
        '会話がモデルのコンテキストウィンドウの上限に近づいたため、以前のターンを自動的に要約しました。',
      manualBody:
        'モデルのコンテキストウィンドウに空きを作るため、ご依頼により以前のターンを要約しました。',
      overflowBody:
        '圧縮前にコンテキストがあふれていたため、直前の返答が途中で切れている可能性があります。',
      at: '日時: {{time}}',
      originalKept: '元の会話全体は引き続きローカルに保存されています。',
      whileRunning: '圧縮する前に、現在のターンが終わるまでお待ちください。',
      failed: 'コンテキストを圧縮できませんでした。',
      done: 'コンテキストを圧縮しました。次の返信では圧縮された会話が使われます。',
    },
    historyRepair: {
      reason: {
        unknown:
          '{{tool}} の呼び出しで保存されたメッセージが壊れているため、エージェントはこの会話を続けられません。',
      },
      someTool: 'ツール',
      offer_other: 'その直前まで戻すと、メッセージ {{count}} 件が破棄され、問題が解消されます。',
      action: '会話を修復',
      noTarget:
        '戻る先となる以前のメッセージが見つかりません。続けるには新しい会話を始めてください。',
      confirm: {
        title: '壊れたメッセージの前まで戻しますか?',
        body: '壊れたメッセージとそれ以降はすべて破棄されます。元に戻すことはできません。',
        action: '戻す',
      },
    },
    stall: {
      keepWaiting: '待ち続ける',
      stopTurn: 'ターンを停止',
    },
    historyRetry: '再試行',
    literatureEvidence: {
      warning:
        'この引用を確認してください: {{ids}} はこのターンの文献検索結果に見つかりませんでした。',
      showAnswer: '未検証の回答を表示',
    },
    interaction: {
      askedBy: '{{origin}} からの質問',
      question: {
        heading: 'エージェントがあなたの入力を必要としています',
        other: 'その他…',
        customPlaceholder: 'または自分で回答を入力…',
      },
      permission: {
        heading: 'エージェントが許可を求めています:',
      },
      skip: 'スキップ',
      submit: '送信',
      reject: '拒否',
      alwaysAllow: '常に許可',
      allowOnce: '今回のみ許可',
    },
    composer: {
      placeholder: {
        default: '何でも聞いてください',
        shell: 'ワークスペースフォルダーでシェルコマンドを実行',
        arguments: '引数(任意) — Enter で実行',
      },
      shellMode: {
        badge: 'シェル',
        title: 'セッションのワークスペースフォルダーで直接実行します',
      },
      source: {
        skill: 'スキル',
        mcp: 'MCP',
      },
      command: {
        chipTitle: '送信するとこのコマンドが実行されます',
        removeAria: 'コマンドを削除',
      },
      reference: {
        scanning: 'ワークスペースを読み込んでいます…',
        chipTitle: 'この会話はエージェント向けに引用されます',
        removeAria: '参照を削除',
      },
      attach: {
        addAria: 'ファイルを追加',
        title: 'ローカルファイルをワークスペースに追加',
      },
      error: {
        addFiles: 'ファイルを追加できませんでした: {{message}}',
        paste: '貼り付けた内容を保存できませんでした: {{message}}',
      },
      file: {
        removeAria: '{{name}} を削除',
      },
      approval: {
        menuTitle: 'エージェントの操作をどう承認しますか?',
        approve: {
          label: '確認してから実行',
          description: '削除、インストール、リモート作業の前に確認します',
        },
        full: {
          label: 'フルアクセス',
          description: 'すべてのコマンドを確認なしで実行します',
        },
      },
      stop: {
        aria: '停止',
        title: 'このターンを中断 (Esc)',
      },
      send: {
        aria: '送信',
      },
      compact: {
        title: 'コンテキストを圧縮',
        confirmTitle: 'コンテキストを圧縮しますか?',
        confirmBody:
          '会話がモデルのコンテキストウィンドウに再び収まるよう、以前のターンを要約します。会話全体はローカルに保存されたままです。',
        confirmAction: '圧縮',
      },
    },
    localCommand: {
      newDescription: 'このフォルダーのチャットのコンテキストを消去',
      clearDescription: '/new と同じ。ファイルはこのフォルダーに残ります',
    },
    find: {
      placeholder: '会話内を検索',
      matchCase: '大文字と小文字を区別',
      regex: '正規表現',
      previous: '前の一致',
      next: '次の一致',
      close: '検索を閉じる',
      noResults: '一致なし',
    },
    linkMenu: {
      openLink: 'リンクを開く',
      copyLink: 'リンクをコピー',
      openFile: 'ファイルを開く',
      openWithDefault: '既定のアプリで開く',
      copyPath: 'パスをコピー',
      copied: 'コピーしました',
    },
    meta: {
      durationTitle: 'この返答にかかった時間',
      costTitle: 'このターンの費用',
      context: '{{used}} / {{limit}} ({{percent}}%)',
      tokensOnly: '{{used}} トークン',
      tokens: {
        input: '入力: {{n}}',
        cacheRead: 'キャッシュ読み取り: {{n}}',
        cacheWrite: 'キャッシュ書き込み: {{n}}',
        output: '出力: {{n}}',
        reasoning: '推論: {{n}}',
      },
      contextOf: '使用中のコンテキスト: {{used}} / {{limit}}',
      contextUnknown: '使用中のコンテキスト: {{used}}(ウィンドウ不明)',
    },
    modelNotice: {
      replaced: '既定のモデル {{old}} は利用できなくなりました — {{model}} に切り替えました',
    },
    turnNav: {
      label: 'ターンの移動',
      jump: 'ターン {{turn}} へ移動',
      turn: 'ターン {{turn}}',
    },
    selection: {
      quote: '引用',
      explain: '説明',
      explainPrompt: 'この部分をもっと詳しく説明してください。',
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
