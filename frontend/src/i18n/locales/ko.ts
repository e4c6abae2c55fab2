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
    page: {
      title: '설정',
    },
  },
  runs: {
    title: '실행 기록',
  },
  session: {
    live: {
      title: '작업 공간',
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
