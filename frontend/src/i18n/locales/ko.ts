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
    terminal: {
      needsDesktop: '터미널은 데스크톱 앱에서만 쓸 수 있습니다.',
      exited: '[프로세스 종료됨]',
      rename: '터미널 이름',
      renameHint: '두 번 클릭하여 이름 바꾸기',
      menu: {
        label: '터미널 메뉴',
        copy: '복사',
        paste: '붙여넣기',
        selectAll: '모두 선택',
        clear: '지우기',
        reveal: '작업 폴더 보기',
        resume: '마지막 {{agent}} 세션 이어가기',
        find: '찾기…',
        rename: '터미널 이름 바꾸기…',
        splitRight: '오른쪽으로 분할',
        splitDown: '아래로 분할',
        terminal: '터미널',
        session: '세션',
        close: '이 창 닫기',
      },
      find: {
        field: '찾기',
        noResults: '결과 없음',
        matchCase: '대소문자 구분',
        regex: '정규식',
        previous: '이전 항목',
        next: '다음 항목',
        close: '찾기 닫기',
      },
      close: {
        title: '이 터미널을 닫을까요?',
        body: '셸과 그 안에서 아직 실행 중인 모든 것이 멈춥니다. 스크롤백은 보관되지 않습니다.',
        confirm: '터미널 닫기',
        cancel: '취소',
      },
      link: {
        openLink: '링크 열기',
        copyLink: '링크 복사',
        openFile: '파일 열기',
        openWithSystem: '기본 앱으로 열기',
        copyPath: '경로 복사',
        copied: '복사했습니다',
      },
    },
    notebook: {
      back: '노트북 목록으로',
      saved: '저장됨',
      unsaved: '저장 안 됨',
      openJupyter: 'JupyterLab에서 열기',
      reload: '다시 불러오기 (에이전트의 변경 사항 반영)',
      close: '검사기 닫기',
      loading: '노트북을 여는 중…',
      countHint: '실행 횟수 — 실행 중에는 [*], 실행 후에는 [n]',
      stop: '중지',
      stopHint: '중지 — 이 노트북의 커널을 다시 시작합니다 (변수 초기화)',
      run: '실행',
      ask: '이 셀에 대해 에이전트에게 묻기',
      insertAbove: '위에 셀 삽입',
      insertBelow: '아래에 셀 삽입',
      delete: '이 셀 삭제',
      cellLabel: '셀 {{n}}',
      figure: '셀 {{index}} 그림',
      add: '셀 추가',
      interpreterSuffix: ' — 설정 → 로컬 Python 커널에서 바꿀 수 있습니다',
      noPython: 'Python 없음',
      noPythonFound: 'Python을 찾지 못했습니다',
      askHead: '`{{file}}`의 셀 [{{n}}]에 대해:',
      askPrinted: '출력 내용:',
      askAdded: '셀을 입력창에 추가했습니다',
      saveFailed: '저장하지 못했습니다: {{error}}',
      readFailed: '노트북을 읽지 못했습니다',
      interrupted: '중단됨 — 커널을 다시 시작했으며 변수가 초기화되었습니다.',
      needsDesktop: '로컬 커널은 데스크톱 앱에서만 쓸 수 있습니다.',
      kernelError: '커널 오류: {{error}}',
      jupyterOpening: '브라우저에서 JupyterLab을 여는 중…',
      jupyterSetup: '먼저 Jupyter를 설정하세요 — 설정 → MCP 서버 → Jupyter.',
      jupyterFailed: 'JupyterLab을 열지 못했습니다: {{error}}',
    },
    acp: {
      status: {
        ready: '연결됨',
        connecting: '연결 중…',
        offline: '오프라인',
        error: '오류',
      },
      empty: '메시지를 보내 시작하세요.',
      placeholder: '에이전트에게 보낼 메시지',
      send: '보내기',
      permission: {
        title: '권한 요청',
        asks: '에이전트가 요청한 작업: {{action}}',
        once: '한 번 허용',
        always: '항상 허용',
        reject: '거부',
        answered: '응답함',
      },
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
