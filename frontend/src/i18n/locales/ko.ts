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
    sidebar: {
      label: '사이드바',
      sections: '사이드바 구역',
      tabs: {
        work: '작업',
        spaces: '공간',
        settings: '설정',
      },
      collapse: '사이드바 접기',
      collapseWithShortcut: '사이드바 접기 ({{shortcut}})',
      expand: '사이드바 펼치기',
      expandWithShortcut: '사이드바 펼치기 ({{shortcut}})',
    },
    work: {
      newConversation: '새 대화',
      search: '검색',
      agents: '에이전트',
      skills: '스킬',
    },
    projectList: {
      all: '모든 프로젝트',
      allCount: '모든 프로젝트 +{{count}}',
      add: '프로젝트 추가',
      fromScratch: '새로 시작',
      existingFolder: '기존 폴더 사용',
      newProject: '새 프로젝트',
      imported: '가져옴',
      pinned: '고정됨',
      renameHint: '두 번 클릭하여 이름 변경',
      newSessionIn: '{{name}}에서 새 세션',
      actions: '프로젝트 작업',
      newSession: '새 세션',
      rename: '이름 변경',
      openFolder: '폴더 열기',
      pin: '고정',
      unpin: '고정 해제',
      removeAction: '제거',
      noSessions: '아직 세션이 없습니다.',
      search: '프로젝트 검색',
      noMatch: '일치하는 프로젝트가 없습니다.',
      columns: {
        name: '이름',
        sources: '소스',
        updated: '업데이트',
      },
      openPath: '{{path}} 열기',
      more: '더 보기',
      nameDialog: {
        title: '프로젝트 이름',
        subtitle: '짧고 알아보기 쉽게',
        placeholder: '프로젝트 이름',
        default: '새 프로젝트',
      },
      importDialog: {
        title: '기존 폴더 가져오기',
        text: 'Tamsu가 “{{name}}”을(를) 어떻게 사용할지 선택하세요.',
        inPlace: '제자리에서 사용',
        inPlaceHint:
          '복제본 없이 원본 파일에서 바로 작업합니다. macOS에서는 선택한 폴더에 대한 접근 허용을 요청할 수 있습니다.',
        copy: '작업 공간으로 복사',
        copyHint: '관리되는 복제본을 만들고 원본은 그대로 두지만, 디스크 공간을 더 사용합니다.',
      },
      remove: {
        title: '{{name}}을(를) 제거할까요?',
        body: '프로젝트를 사이드바에서 제거합니다. 디스크의 파일은 삭제되지 않습니다.',
        bodyCopy:
          '작업 공간의 관리되는 복사본을 삭제합니다. 원본 폴더는 유지되지만 기존 세션은 작업 공간 파일을 잃게 됩니다.',
        confirm: '제거',
      },
    },
    sessions: {
      title: '세션',
      all: '모든 세션',
      allCount: '모든 세션 +{{count}}',
      none: '아직 대화가 없습니다.',
      working: '작업 중',
      chat: '채팅',
      work: '작업',
      renameHint: '두 번 클릭하여 이름 변경',
      deleteNamed: '{{title}} 삭제',
      actions: '세션 작업',
      rename: '이름 변경',
      addToProject: '프로젝트에 추가',
      noProjects: '아직 프로젝트가 없습니다',
      archive: '보관',
      delete: '삭제',
      newSession: '새 세션',
      deleteDialog: {
        title: '세션을 삭제할까요?',
        body: '{{title}}과(와) 메시지가 삭제됩니다. 되돌릴 수 없습니다.',
      },
    },
    inbox: {
      title: '받은 편지함',
      markAllRead: '모두 읽음으로 표시',
      waiting: '응답 대기 중',
      finished: '완료됨',
    },
    connection: {
      connecting: '에이전트 런타임에 연결하는 중…',
      loading: '대화를 불러오는 중…',
      unavailable: '연결할 수 없습니다. 대화를 새로 고칠 수 없습니다.',
      loadFailed: '대화를 불러오지 못했습니다.',
      retry: '다시 시도',
    },
    titles: {
      newConversation: '새 대화',
      untitled: '제목 없음',
      subtask: '하위 작업',
    },
    age: {
      now: '방금',
    },
    timeGroups: {
      today: '오늘',
      yesterday: '어제',
      week: '지난 7일',
      month: '지난 30일',
      older: '이전',
    },
    spaces: {
      groups: {
        knowledge: '지식',
        connections: '연결',
        tools: '도구',
        workspace: '작업 공간',
      },
      entries: {
        memory: '메모리',
        connectors: '커넥터',
        browser: '브라우저',
        computer: '컴퓨터 사용',
        compute: '컴퓨팅',
        files: '파일',
        notebooks: '노트북',
        runs: '실행',
      },
    },
    settingsSections: {
      general: '일반',
      appearance: '모양',
      models: '모델',
      runtime: '런타임',
      remote: '원격 접속',
      privacy: '개인정보',
    },
    historyScreen: {
      title: '모든 세션',
      exportButton: '내보내기',
      exporting: '{{count}}개 내보냄…',
      search: '대화 검색',
      showArchived: '보관된 항목 표시',
      noMatch: '일치하는 대화가 없습니다.',
      loadMore: '더 불러오기',
      loading: '불러오는 중…',
      archivedBadge: '보관됨',
      actionsFor: '{{title}} 작업',
      restore: '복원',
      export: {
        title: '대화를 내보낼까요?',
        body: '모든 대화를 선택한 폴더에 최신순으로 Markdown 파일로 쓰고 색인을 만듭니다. 아무것도 삭제하거나 바꾸지 않습니다.',
        bodySearch:
          '“{{query}}”와 일치하는 대화를 선택한 폴더에 Markdown 파일로 쓰고 색인을 만듭니다. 아무것도 삭제하거나 바꾸지 않습니다.',
        choose: '폴더 선택',
        done_other: '대화 {{count}}개를 내보냈습니다.',
        doneFailed_other: '대화 {{count}}개를 내보냈습니다. {{failed}}개는 읽을 수 없었습니다.',
      },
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
    },
    modelNotice: {
      replaced: '기본 모델 {{old}}을(를) 더 이상 사용할 수 없어 {{model}}(으)로 바꿨습니다',
    },
    compaction: {
      whileRunning: '압축하기 전에 현재 턴이 끝날 때까지 기다리세요.',
      failed: '컨텍스트를 압축하지 못했습니다.',
      done: '컨텍스트를 압축했습니다. 다음 답변은 압축된 대화를 사용합니다.',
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
    signIn: {
      title: 'Tamsu에 로그인',
      text: '연구실의 AI는 Tamsu 계정을 통해 작동합니다. 이 컴퓨터에서 한 번 로그인하면 시작할 수 있습니다.',
      button: 'Tamsu로 로그인',
      checkCode: '이 코드가 브라우저에 표시된 코드와 같은지 확인한 뒤 브라우저에서 승인하세요:',
      codeLabel: '로그인 코드',
      waiting: '승인을 기다리는 중…',
      openAgain: '브라우저 다시 열기',
      unreachable: 'Tamsu에 연결할 수 없습니다: {{message}}',
      badAnswer: 'Tamsu가 불완전한 응답을 보냈습니다',
      expired: '코드가 만료되었습니다. 다시 시작하세요.',
      refused: '로그인이 거부되었습니다.',
    },
    token: {
      title: '원격 접속',
      text: '데스크톱 앱 → 설정 → 원격 접속의 액세스 토큰을 입력하세요.',
      field: '액세스 토큰',
      connect: '연결',
      failed: '원격 접속 변경에 실패했습니다',
    },
    palette: {
      title: '명령 팔레트',
      placeholder: '명령 입력…',
      empty: '결과가 없습니다.',
      actions: {
        new: '새 세션',
        analyze: '내 데이터 분석 (새 워크플로)',
        review: '보고서 감사 (추적성 검토)',
        notebooks: '노트북 열기',
        skills: '스킬 관리',
        settings: '설정 열기',
        theme: '테마 전환 (라이트 / 다크)',
        tour: '가이드 투어 다시 보기',
      },
    },
    jump: {
      title: '이동',
      empty: '일치 항목 없음',
      newSession: '{{project}}에서 새 세션',
      newTerminal: '{{project}}에서 새 터미널',
      newScreen: '{{project}}에서 새 화면',
      sessionFallback: '세션',
      sections: {
        actions: '작업',
        projects: '프로젝트',
        screens: '화면',
        panes: '열린 창',
        sessions: '세션',
      },
    },
    home: {
      greeting: '준비되면 시작하세요.',
      greetingNamed: '{{name}}님, 준비되면 시작하세요.',
      startWith: '이렇게 시작해 보세요…',
      exampleFailed: '예제를 준비하지 못했습니다: {{message}}',
    },
    starters: {
      demo: {
        title: '데모 분석을 처음부터 끝까지',
        description:
          '데이터셋을 시뮬레이션하고 모델을 적합해 그림과 추적 가능한 보고서를 만듭니다.',
      },
      analyze: {
        title: '내 데이터 분석',
        description: '추가한 파일을 에이전트에게 알려 주면 그림과 보고서를 받습니다.',
      },
      audit: {
        title: '보고서의 추적성 감사',
        description: '인용, 출처 없는 수치, 그림과 코드의 일치를 확인합니다.',
      },
      'example-airway': {
        title: '예제 살펴보기: RNA-seq와 덱사메타손',
        description: '실제 기도 세포 카운트: 차등 발현, 경로 농축, 그림과 보고서.',
      },
      'example-climate': {
        title: '예제 살펴보기: 기후 추세',
        description: '실제 NASA GISTEMP 데이터 — 추세, 10년 단위 비교, 그림과 보고서.',
      },
    },
    tour: {
      stepOf: '{{total}}단계 중 {{current}}단계',
      later: '나중에',
      start: '시작',
      skip: '건너뛰기',
      back: '이전',
      next: '다음',
      done: '완료',
      runExample: '예제 실행',
      welcome: {
        title: 'Tamsu에 오신 것을 환영합니다',
        body: 'Tamsu는 연구 도우미입니다. 데이터를 분석하고 그림과 보고서를 만들며 모든 결과의 출처를 보여 줍니다. 핵심을 1분 안에 알려 드릴게요.',
      },
      steps: {
        composer: {
          title: '무엇이든 물어보세요',
          body: '질문이나 작업을 평소 말로 설명하세요. Enter로 보내고 Esc로 중단합니다.',
        },
        attach: {
          title: '데이터 추가',
          body: '파일을 창으로 끌어 오거나 여기를 클릭하세요. Tamsu는 세션 폴더에서 파일을 다룹니다.',
        },
        mode: {
          title: '먼저 계획',
          body: '계획 모드에서 Tamsu는 요청을 검토하고 파일을 바꾸지 않고 계획을 제안합니다. 계획이 마음에 들면 빌드로 전환하세요.',
        },
        approval: {
          title: '통제는 당신에게',
          body: '“대신 승인”을 사용하면 Tamsu는 삭제, 설치, 원격 연결 전에 허락을 구합니다.',
        },
        sidebar: {
          title: '작업 찾기',
          body: '각 대화는 하나의 세션입니다. 세션을 컴퓨터의 폴더와 연결된 프로젝트로 묶어 보세요.',
        },
        starters: {
          title: '지금 해 보기',
          body: '“RNA-seq와 덱사메타손” 예제를 실행해 Tamsu가 실제 카운트를 분석하고 그림과 추적 가능한 보고서를 처음부터 끝까지 만드는 모습을 보세요.',
          bodyHidden:
            '아래 입력란에 첫 요청을 입력하세요. 창을 키우면 그 아래에 준비된 예제가 보입니다.',
        },
      },
    },
  },
};
