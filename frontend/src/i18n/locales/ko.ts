import type { Catalogue } from '../catalogue';

export const ko: Catalogue = {
  common: {
    actions: {
      save: '저장',
      cancel: '취소',
      remove: '제거',
    },
  },
  nav: {
    projects: {
      title: '프로젝트',
    },
    history: {
      title: '기록',
    },
  },
  settings: {
    toast: {
      configRebuilt:
        '에이전트 런타임 설정 파일을 읽을 수 없어 {{path}}(으)로 옮기고 새로 만들었습니다. 공급자와 MCP 서버를 다시 추가해야 할 수 있습니다.',
    },
    appearance: {
      theme: '테마',
      light: '라이트',
      dark: '다크',
      system: '시스템',
    },
    page: {
      title: '설정',
    },
  },
  runs: {
    title: '실행 기록',
  },
  session: {
    statusLine: {
      interrupted: '중단됨',
      done: '완료',
      unfinished: '중단됨 — 이 턴이 끝나지 않았습니다. 계속하려면 새 메시지를 보내세요.',
      contextCleared: '채팅 컨텍스트를 지웠습니다. 파일은 같은 폴더에 그대로 있습니다.',
      sendFailed: '보내지 못했습니다: {{message}}',
      loadFailed: '메시지를 불러오지 못했습니다: {{message}}',
    },
    group: {
      defaultName: '화면 {{n}}',
      defaultProject: '기본',
      newScreen: '새 화면',
      close: '화면 닫기',
      tabs: '화면',
      emptyTitle: '이 화면은 비어 있습니다',
      emptyHint: '여기서 새 대화를 시작하거나 대화 또는 창을 이 화면으로 끌어 놓으세요.',
    },
    splitInto: {
      right: '오른쪽으로 분할',
      down: '아래로 분할',
    },
    live: {
      title: '작업 공간',
      pane: {
        newConversation: '새 대화',
        conversation: '대화',
        terminal: '터미널',
        files: '파일',
        close: '창 닫기',
        zoom: '화면 채우기',
        unzoom: '레이아웃 복원',
        draftHint: '제목 표시줄을 끌어 이 창을 다른 가장자리나 화면으로 옮길 수 있습니다.',
      },
      placeholder: {
        readOnly: '읽기 전용 — 보기만 가능',
        waiting: '답변을 기다리는 중…',
        starting: '런타임을 시작하는 중…',
        disconnected: '연결하면 채팅할 수 있습니다',
      },
      runtime: {
        title: 'OpenCode 런타임',
        bodyPrefix: '에이전트 런타임이 실행되고 있지 않습니다. 도구 모음에서 시작하거나',
        bodySuffix: '을(를) 직접 실행한 뒤 다음 주소로 연결하세요:',
      },
      starting: {
        title: '로컬 런타임을 시작하는 중…',
        body: '처음 시작할 때는 에이전트 서버가 도구를 준비하느라 시간이 조금 걸릴 수 있습니다.',
        bodyWeb:
          '데스크톱 앱이 에이전트 서버를 시작하는 중입니다. 준비되면 이 페이지가 연결됩니다.',
      },
      connect: '연결',
      greeting: {
        title: '무엇을 함께 해 볼까요?',
        hint: '질문하거나 생각하고 있는 분석을 설명해 주세요.',
      },
      status: {
        paused: '일시 중지됨 — 아래에서 에이전트에게 답해 주세요',
        startingSession: '폴더에서 세션을 시작하는 중…',
        working: '작업 중…',
      },
      subagentFallback: '하위 에이전트',
      latest: '최신으로',
    },
    turn: {
      worked: '작업 내역',
      workedFor: '{{duration}} 걸림',
    },
    message: {
      copy: '복사',
      edit: '편집',
      revert: '여기까지 되돌리기',
      copyFailed: '클립보드에 복사하지 못했습니다.',
      editing: {
        cancel: '취소',
        send: '보내기',
      },
      confirm: {
        title: '이후의 내용을 모두 버릴까요?',
        body: '대화를 이 메시지로 되돌리고, 이 메시지와 이후의 모든 메시지 및 그 턴에서 바뀐 파일을 버립니다. 이 작업은 되돌릴 수 없습니다.',
        edit: '편집 후 다시 보내기',
        revert: '여기로 되돌리기',
      },
      helpful: '도움이 됨',
      notHelpful: '도움이 안 됨',
    },
    agentMessage: {
      previewTitle: '{{path}} 미리 보기',
    },
    tool: {
      status: {
        pending: '대기',
        running: '실행 중',
        waiting: '기다리는 중',
        success: '성공',
        warning: '경고',
        failed: '실패',
      },
      verb: {
        ran: '실행',
        created: '생성',
        edited: '편집',
        read: '읽기',
        searched: '검색',
        listed: '목록',
        fetched: '가져오기',
      },
      group: {
        phrase: {
          ran_other: '명령 {{count}}개 실행',
          created_other: '파일 {{count}}개 생성',
          edited_other: '파일 {{count}}개 편집',
          read_other: '파일 {{count}}개 읽음',
          searched_other: '검색 {{count}}회',
          listed_other: '파일 목록 확인',
          fetched_other: '페이지 {{count}}개 가져옴',
          default_other: '단계 {{count}}개 실행',
        },
        failedCount_other: '{{count}}개 실패',
      },
    },
    subagents: {
      openRow: '이 하위 에이전트를 패널에서 열기',
    },
    reviewer: {
      heading: '검토',
      findingCount_other: '· 지적 {{count}}건',
      dismissedCount_other: '· {{count}}건 무시',
      badge: {
        ok: '확인',
        warn: '주의',
        error: '오류',
      },
      checkTag: {
        citation: '인용',
        number: '수치',
        figure: '그림 ↔ 코드',
        domain: '전문 분야',
        integrity: '무결성',
      },
      dismissAria: '지적 무시: {{title}}',
      dismissTitle: '이 지적 무시',
      allDismissed: '모든 지적을 무시했습니다.',
      recheck_other: '남은 지적 {{count}}건 다시 확인',
      recheckTitle: '검토자에게 이 지적들을 다시 살펴보도록 요청합니다',
      recheckBusy: '이미 검토가 진행 중입니다. 끝난 뒤 다시 시도하세요',
    },
    artifact: {
      kind: {
        figure: '그림',
        script: '스크립트',
        report: '보고서',
        table: '표',
        notebook: '노트북',
        model: '모델',
        data: '데이터',
      },
      via: '· {{tool}} 사용',
      open: '열기',
    },
    compaction: {
      label: '컨텍스트 압축됨',
      autoBody: '대화가 모델의 컨텍스트 창 한도에 가까워져 이전 턴을 자동으로 요약했습니다.',
      manualBody: '모델의 컨텍스트 창에 여유를 만들기 위해 요청에 따라 이전 턴을 요약했습니다.',
      overflowBody: '압축 전에 컨텍스트가 넘쳤기 때문에 마지막 답변이 잘렸을 수 있습니다.',
      at: '시각: {{time}}',
      originalKept: '원래 대화 전체는 여전히 로컬에 저장되어 있습니다.',
      whileRunning: '압축하기 전에 현재 턴이 끝날 때까지 기다리세요.',
      failed: '컨텍스트를 압축하지 못했습니다.',
      done: '컨텍스트를 압축했습니다. 다음 답변은 압축된 대화를 사용합니다.',
    },
    historyRepair: {
      reason: {
        unknown:
          '{{tool}} 호출에서 저장된 메시지가 손상되어 에이전트가 이 대화를 이어갈 수 없습니다.',
      },
      someTool: '도구',
      offer_other: '그 직전으로 되돌리면 메시지 {{count}}개가 버려지고 문제가 해결됩니다.',
      action: '대화 복구',
      noTarget: '되돌릴 이전 메시지를 찾지 못했습니다. 계속하려면 새 대화를 시작하세요.',
      confirm: {
        title: '손상된 메시지 이전으로 되돌릴까요?',
        body: '손상된 메시지와 그 이후의 모든 내용이 버려집니다. 이 작업은 되돌릴 수 없습니다.',
        action: '되돌리기',
      },
    },
    stall: {
      keepWaiting: '계속 기다리기',
      stopTurn: '턴 중지',
    },
    historyRetry: '다시 시도',
    literatureEvidence: {
      warning: '이 인용을 확인하세요: {{ids}}이(가) 이번 턴의 문헌 검색 결과에 없습니다.',
      showAnswer: '검증되지 않은 답변 보기',
    },
    interaction: {
      askedBy: '{{origin}}의 질문',
      question: {
        heading: '에이전트가 입력을 기다리고 있습니다',
        other: '다른 답…',
        customPlaceholder: '또는 직접 답을 입력하세요…',
      },
      permission: {
        heading: '에이전트가 권한을 요청합니다:',
      },
      skip: '건너뛰기',
      submit: '제출',
      reject: '거부',
      alwaysAllow: '항상 허용',
      allowOnce: '이번만 허용',
    },
    composer: {
      placeholder: {
        default: '무엇이든 물어보세요',
        shell: '작업 공간 폴더에서 셸 명령 실행',
        arguments: '인수(선택) — Enter로 실행',
      },
      shellMode: {
        badge: '셸',
        title: '세션의 작업 공간 폴더에서 바로 실행됩니다',
      },
      source: {
        skill: '스킬',
        mcp: 'MCP',
      },
      command: {
        chipTitle: '보내면 이 명령이 실행됩니다',
        removeAria: '명령 제거',
      },
      reference: {
        scanning: '작업 공간을 읽는 중…',
        chipTitle: '이 대화가 에이전트를 위해 인용됩니다',
        removeAria: '참조 제거',
      },
      attach: {
        addAria: '파일 추가',
        title: '로컬 파일을 작업 공간에 추가',
      },
      error: {
        addFiles: '파일을 추가하지 못했습니다: {{message}}',
        paste: '붙여 넣은 내용을 저장하지 못했습니다: {{message}}',
      },
      file: {
        removeAria: '{{name}} 제거',
      },
      approval: {
        menuTitle: '에이전트의 작업을 어떻게 승인할까요?',
        approve: {
          label: '확인 후 실행',
          description: '삭제, 설치, 원격 작업 전에 묻습니다',
        },
        full: {
          label: '전체 권한',
          description: '모든 명령을 묻지 않고 실행합니다',
        },
      },
      stop: {
        aria: '중지',
        title: '이번 턴 중단 (Esc)',
      },
      send: {
        aria: '보내기',
      },
      compact: {
        title: '컨텍스트 압축',
        confirmTitle: '컨텍스트를 압축할까요?',
        confirmBody:
          '대화가 다시 모델의 컨텍스트 창에 들어가도록 이전 턴을 요약합니다. 전체 대화는 로컬에 계속 저장됩니다.',
        confirmAction: '압축',
      },
    },
    localCommand: {
      newDescription: '이 폴더의 채팅 컨텍스트 지우기',
      clearDescription: '/new와 같음. 파일은 이 폴더에 남습니다',
    },
    find: {
      placeholder: '대화에서 찾기',
      matchCase: '대소문자 구분',
      regex: '정규식',
      previous: '이전 항목',
      next: '다음 항목',
      close: '찾기 닫기',
      noResults: '결과 없음',
    },
    linkMenu: {
      openLink: '링크 열기',
      copyLink: '링크 복사',
      openFile: '파일 열기',
      openWithDefault: '기본 앱으로 열기',
      copyPath: '경로 복사',
      copied: '복사됨',
    },
    meta: {
      durationTitle: '이 답변에 걸린 시간',
      costTitle: '이번 턴의 비용',
      context: '{{used}} / {{limit}} ({{percent}}%)',
      tokensOnly: '토큰 {{used}}개',
      tokens: {
        input: '입력: {{n}}',
        cacheRead: '캐시 읽기: {{n}}',
        cacheWrite: '캐시 쓰기: {{n}}',
        output: '출력: {{n}}',
        reasoning: '추론: {{n}}',
      },
      contextOf: '사용 중인 컨텍스트: {{used}} / {{limit}}',
      contextUnknown: '사용 중인 컨텍스트: {{used}} (창 크기 모름)',
    },
    modelNotice: {
      replaced: '기본 모델 {{old}}을(를) 더 이상 사용할 수 없어 {{model}}(으)로 바꿨습니다',
    },
    turnNav: {
      label: '턴 탐색',
      jump: '{{turn}}번째 턴으로 이동',
      turn: '{{turn}}번째 턴',
    },
    selection: {
      quote: '인용',
      explain: '설명',
      explainPrompt: '이 부분을 더 자세히 설명해 주세요.',
    },
    attachments: {
      imagesUnsent: '{{names}}을(를) 읽지 못했습니다 — 메시지는 이미지 없이 전송되었습니다.',
    },
  },
  inspector: {
    viewer: {
      invalid: '잘못된 뷰어 링크입니다.',
      close: '뷰어 닫기',
    },
  },
  errors: {},
  pages: {
    notebooks: {
      title: '노트북',
    },
    files: {
      title: '파일',
    },
    skills: {
      title: '스킬',
    },
    notFound: {
      title: '404 — 찾을 수 없음',
      hint: '이 페이지는 존재하지 않습니다.',
      backLink: '작업 공간으로 돌아가기',
    },
    agents: {
      title: '에이전트',
    },
  },
};
