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
  },
};
